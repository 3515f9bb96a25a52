/*
 * Builds what the reminder page shows and what the reminder log keeps, from an event's day-count
 * date, its name and its text file. Labels come from the "Form_RendezVous" translations, with
 * French defaults when a key has no translation. The log file is read whole, extended by one line
 * and rewritten.
 */
#include "scheduler/Rappels.h"

#include "core/Cp1252.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "scheduler/Moments.h"

#include <QTime>

namespace {

// The key's translation, or the UTF-8 default when the translation is empty.
QString texte(const char* cle, const char* defaut) {
    const QString t = TexteDe(QStringLiteral("Form_RendezVous"), QString::fromLatin1(cle));
    return t.isEmpty() ? QString::fromUtf8(defaut) : t;
}

QTime heureDe(double t) {
    // Milliseconds within the day: the rounded moment minus its floored day's start, always in [0,
    // 86400000).
    const qint64 ms = moments::msDe(t) - moments::jourDe(t) * moments::kMsParJour;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

} // namespace

QStringList LignesRappel(const TEnregistrementEvenement& e, const QString& dossier) {
    const QString tirets(41, QLatin1Char('-'));
    QStringList l{tirets,
                  texte("stDateRV", "Date du rendez-vous     : ") +
                      DateCourte(moments::dateDe(e.DateEvenement)),
                  texte("stHeureRV", "Heure du rendez-vous    : ") + HeureLongue(heureDe(e.DateEvenement)),
                  tirets,
                  QStringLiteral(" "),
                  e.Nom,
                  QStringLiteral(" ")};
    l << LireTexteEvenement(e, dossier);
    return l;
}

bool RappelEnRetard(const TEnregistrementEvenement& e, qint64 maintenant) {
    // Only the dates are compared: an event at 23:00 today counts as late from 00:00 today.
    return moments::jourDe(moments::momentLocal(maintenant)) >= moments::jourDe(e.DateEvenement);
}

QString LigneJournalRappel(const TEnregistrementEvenement& e) {
    return DateCourte(moments::dateDe(e.DateEvenement)) + QStringLiteral(" - ") +
           HeureLongue(heureDe(e.DateEvenement)) + QStringLiteral(" - ") + e.Nom;
}

void JournaliserRappel(const QString& dossierProgramme, const TEnregistrementEvenement& e) {
    const QString chemin = AvecBarreFichier(dossierProgramme) + QStringLiteral("Rendez-vous.log");
    // The whole log is read, the new line is appended in Windows-1252 and the file is rewritten
    // atomically.
    QList<QByteArray> lignes = lireLignes(chemin);
    lignes << cp1252::encode(LigneJournalRappel(e));
    ecrireFichierAtomique(chemin, joindreLignes(lignes));
}
