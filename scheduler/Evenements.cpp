/*
 * Keeps the event list in the settings store as nineteen parallel lists of the section
 * "Evenement", where item n of every list belongs to event n, and manages the events' text files.
 * Loading reads all the lists, lets a Lecteur convert each event's items with defaults while
 * counting failures, then sorts by alarm moment. Saving builds the lists in the same key order and
 * writes them inside one transaction. The text-file functions act only on paths that
 * CheminTexteSur accepts for the folder, and they read and write lines in Windows-1252.
 */
#include "scheduler/Evenements.h"

#include "core/Cp1252.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "scheduler/Echeances.h"
#include "scheduler/Moments.h"
#include "shell/base/UUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

const QString kSection = QStringLiteral("Evenement");

// The nineteen keys, in the order they are read and written.
enum Cle {
    cNom,
    cTypeEvenement,
    cActif,
    cSupprimeApresEmploi,
    cDateEvenement,
    cHeureEvenement,
    cPrevenir,
    cPrevenirAutre,
    cFrequence,
    cFrequenceAutre,
    cFichierMessageEvenement,
    cFichierEvenement,
    cParametreEvenement,
    cTypeExtinction,
    cCourrierDestinataire,
    cCourrierSujet,
    cMajAPartirDuJourCourant,
    cMajAPartirDeHeureCourante,
    cJoursAExclure,
    cNombreCles
};

const char* const kCles[cNombreCles] = {"Nom",
                                        "TypeEvenement",
                                        "Actif",
                                        "SupprimeApresEmploi",
                                        "DateEvenement",
                                        "HeureEvenement",
                                        "Prevenir",
                                        "PrevenirAutre",
                                        "Frequence",
                                        "FrequenceAutre",
                                        "FichierMessageEvenement",
                                        "FichierEvenement",
                                        "ParametreEvenement",
                                        "TypeExtinction",
                                        "CourrierDestinataire",
                                        "CourrierSujet",
                                        "MajAPartirDuJourCourant",
                                        "MajAPartirDeHeureCourante",
                                        "JoursAExclure"};

// Writes true as "-1". lireBooleen below accepts that form, "True" or "False" in any case, and any
// integer, where nonzero means true.
QString booleen(bool b) {
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

std::optional<bool> lireBooleen(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok ? std::optional<bool>(v != 0) : std::nullopt;
}

// A value outside [min, max] is refused rather than clamped, so the caller's default applies
// instead.
std::optional<qint64> lireEntier(const QString& texte, qint64 min, qint64 max) {
    bool ok = false;
    const qlonglong v = texte.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// One event's items, with the count of those that did not convert.
struct Lecteur {
    const QStringList* listes;
    qsizetype n;
    int problemes = 0;

    std::optional<QString> item(Cle c) const {
        const QStringList& l = listes[c];
        return n < l.size() ? std::optional<QString>(l[n]) : std::nullopt;
    }
    QString texte(Cle c) {
        if (auto v = item(c))
            return *v;
        ++problemes;
        return {};
    }
    bool booleen(Cle c) {
        if (auto v = item(c))
            if (auto b = lireBooleen(*v))
                return *b;
        ++problemes;
        return false;
    }
    qint64 entier(Cle c, qint64 min, qint64 max, qint64 defaut) {
        if (auto v = item(c))
            if (auto e = lireEntier(*v, min, max))
                return *e;
        ++problemes;
        return defaut;
    }
};

} // namespace

QString texteLimiteEvenements() {
    return QStringLiteral("La liste des évènements est pleine : elle en garde au plus %1. "
                          "Supprimez des évènements avant d'en ajouter d'autres.")
        .arg(kMaxEvenements);
}

// Only months, days, hours and minutes are written, each right-aligned in blanks. Example: 1, 2,
// 3, 4 give " 1 2 3 4", 8 characters. With 1, 2, 3, 150, every field widens to 5, giving 20
// characters. Five digits hold any quint16.
QString texteDuree(const TDureeAutre& d) {
    const int largeur = std::max({d.Mois, d.Jours, d.Heures, d.Minutes}) > 99 ? 5 : 2;
    QString s;
    for (int v : {d.Mois, d.Jours, d.Heures, d.Minutes})
        s += QStringLiteral("%1").arg(v, largeur);
    return s;
}

// The text's length alone chooses the field width, and each piece must be leading blanks followed
// by digits. Example: " 1 2 3 4" reads as 1 month, 2 days, 3 hours and 4 minutes. An all-blank
// piece, a sign, an inner blank or a value above 65535 makes the whole duration zero.
TDureeAutre lireDuree(const QString& texte) {
    const int largeur = texte.size() == 8 ? 2 : (texte.size() == 20 ? 5 : 0);
    if (largeur == 0)
        return {};
    quint16 v[4] = {};
    for (int i = 0; i < 4; ++i) {
        // Blanks, then at least one digit: the fixed-width form and nothing else.
        const QString piece = texte.mid(i * largeur, largeur);
        qsizetype k = 0;
        while (k < piece.size() && piece[k] == QLatin1Char(' '))
            ++k;
        uint n = 0;
        if (k == piece.size())
            return {};
        for (; k < piece.size(); ++k) {
            if (piece[k] < QLatin1Char('0') || piece[k] > QLatin1Char('9'))
                return {};
            n = n * 10 + uint(piece[k].unicode() - '0');
        }
        if (n > 65535)
            return {};
        v[i] = quint16(n);
    }
    TDureeAutre d;
    d.Mois = v[0];
    d.Jours = v[1];
    d.Heures = v[2];
    d.Minutes = v[3];
    return d;
}

// The Nom list fixes how many events are read. The other lists may be shorter; their missing items
// count as problems, except where item is used with value_or.
int ChargerEvenements(TContexte& ctx, TListeEvenements& liste) {
    QStringList listes[cNombreCles];
    for (int c = 0; c < cNombreCles; ++c)
        ctx.LireListe(listes[c], kSection, QString::fromLatin1(kCles[c]));
    liste.clear();
    int problemes = 0;
    for (qsizetype n = 0; n < listes[cNom].size(); ++n) {
        Lecteur l{listes, n};
        auto e = std::make_unique<TEnregistrementEvenement>();
        e->Nom = listes[cNom][n];
        e->TypeEvenement = quint8(l.entier(cTypeEvenement, 0, 255, 0));
        e->Actif = l.booleen(cActif);
        e->RappelAffiche = false;
        e->SupprimeApresEmploi = l.booleen(cSupprimeApresEmploi);
        // A missing date item and a date that moments::lireStocke cannot read both fall into the
        // else branch below, which leaves DateEvenement at 0.
        const std::optional<double> date =
            l.item(cDateEvenement) ? moments::lireStocke(*l.item(cDateEvenement)) : std::nullopt;
        if (date && moments::valide(*date)) {
            e->DateEvenement = *date;
        } else {
            // Kept for the user to correct, but it must not act at a made-up date.
            ++l.problemes;
            e->Actif = false;
        }
        e->Prevenir = quint8(l.entier(cPrevenir, 0, 255, 0));
        e->PrevenirAutre = lireDuree(l.texte(cPrevenirAutre));
        e->Frequence = quint8(l.entier(cFrequence, 0, 255, 0));
        e->FrequenceAutre = lireDuree(l.texte(cFrequenceAutre));
        // A missing message file or program file takes its default without counting as a problem.
        e->FichierMessageEvenement = l.item(cFichierMessageEvenement).value_or(QStringLiteral("Aucun"));
        e->FichierEvenement = l.item(cFichierEvenement).value_or(QString());
        e->ParametreEvenement = l.texte(cParametreEvenement);
        // 255 is also the record's own default for TypeExtinction.
        e->TypeExtinction = quint8(l.entier(cTypeExtinction, 0, 255, 255));
        e->CourrierDestinataire = l.texte(cCourrierDestinataire);
        e->CourrierSujet = l.texte(cCourrierSujet);
        // An older store lacks the last keys: the first missing one ends the reading here.
        if (l.item(cMajAPartirDuJourCourant)) {
            e->MajAPartirDuJourCourant = l.booleen(cMajAPartirDuJourCourant);
            if (l.item(cMajAPartirDeHeureCourante)) {
                e->MajAPartirDeHeureCourante = l.booleen(cMajAPartirDeHeureCourante);
                if (l.item(cJoursAExclure))
                    e->JoursAExclure = qint32(l.entier(cJoursAExclure, INT32_MIN, INT32_MAX, 0));
            }
        }
        problemes += l.problemes;
        liste.push_back(std::move(e));
    }
    // Sorted as the scheduler expects, whatever the stored order was.
    TrierParMomentAlerte(liste);
    return problemes;
}

// The limit is checked before any list is built, so a refused save leaves the store as it was.
// Both lists go through the same lambda with the scheduled events first, so the reminder queue
// follows them in every list. RappelAffiche is not written, and the HeureEvenement list gets no
// items.
void SauverEvenements(TContexte& ctx, const TListeEvenements& evenements, const TListeEvenements& rappels) {
    if (evenements.size() + rappels.size() > size_t(kMaxEvenements))
        throw ELimiteEvenements();
    QStringList listes[cNombreCles];
    auto ajouter = [&](const TEnregistrementEvenement& e) {
        listes[cNom] << e.Nom;
        listes[cTypeEvenement] << QString::number(e.TypeEvenement);
        listes[cActif] << booleen(e.Actif);
        listes[cSupprimeApresEmploi] << booleen(e.SupprimeApresEmploi);
        listes[cDateEvenement] << moments::texteStocke(e.DateEvenement);
        listes[cPrevenir] << QString::number(e.Prevenir);
        listes[cPrevenirAutre] << texteDuree(e.PrevenirAutre);
        listes[cFrequence] << QString::number(e.Frequence);
        listes[cFrequenceAutre] << texteDuree(e.FrequenceAutre);
        listes[cFichierMessageEvenement] << e.FichierMessageEvenement;
        listes[cFichierEvenement] << e.FichierEvenement;
        listes[cParametreEvenement] << e.ParametreEvenement;
        listes[cTypeExtinction] << QString::number(e.TypeExtinction);
        listes[cCourrierDestinataire] << e.CourrierDestinataire;
        listes[cCourrierSujet] << e.CourrierSujet;
        listes[cMajAPartirDuJourCourant] << booleen(e.MajAPartirDuJourCourant);
        listes[cMajAPartirDeHeureCourante] << booleen(e.MajAPartirDeHeureCourante);
        listes[cJoursAExclure] << QString::number(e.JoursAExclure);
    };
    for (const auto& e : evenements)
        ajouter(*e);
    for (const auto& e : rappels)
        ajouter(*e);
    // All nineteen lists or none: a crash between two of them would pair items of different events.
    RegistreBase::Transaction t(ctx.base());
    for (int c = 0; c < cNombreCles; ++c)
        ctx.EcrireListe(listes[c], kSection, QString::fromLatin1(kCles[c]));
    t.valider();
}

QString DossierTextesEvenements() {
    return DossierProgramme() + NomUtilisateurWindows() + QStringLiteral("/Messages");
}

bool CheminTexteSur(const QString& chemin, const QString& dossier) {
    if (chemin.isEmpty() || dossier.isEmpty() || !QDir::isAbsolutePath(chemin) ||
        !QDir::isAbsolutePath(dossier))
        return false;
    const QString propre = QDir::cleanPath(chemin);
    const QString base = QDir::cleanPath(dossier) + QLatin1Char('/');
    if (!propre.startsWith(base) || propre.size() == base.size())
        return false;
    // Directly in the folder, and not a link that leads elsewhere.
    if (propre.mid(base.size()).contains(QLatin1Char('/')))
        return false;
    return !QFileInfo(propre).isSymLink();
}

QStringList LireTexteEvenement(const TEnregistrementEvenement& e, const QString& dossier) {
    if (!CheminTexteSur(e.FichierMessageEvenement, dossier))
        return {};
    QStringList lignes;
    try {
        // Each line's bytes are decoded from Windows-1252 separately.
        for (const QByteArray& l : lireLignes(e.FichierMessageEvenement))
            lignes << cp1252::decode(l);
    } catch (const EEntreeSortie&) {
        return {}; // unreadable is shown as empty, as a missing file is
    }
    return lignes;
}

void EcrireTexteEvenement(const TEnregistrementEvenement& e, const QStringList& lignes,
                          const QString& dossier) {
    if (!CheminTexteSur(e.FichierMessageEvenement, dossier))
        throw EEntreeSortie(
            QStringLiteral("Le fichier %1 n'est pas un texte d'évènement : il n'est pas écrit.")
                .arg(e.FichierMessageEvenement));
    // Creates the folder first, since it may not exist yet when a user writes a first text.
    CreerDossiers(dossier);
    QList<QByteArray> octets;
    for (const QString& l : lignes)
        octets << cp1252::encode(l);
    ecrireFichierAtomique(e.FichierMessageEvenement, joindreLignes(octets));
}

bool SupprimerTexteEvenement(const TEnregistrementEvenement& e, const QString& dossier) {
    if (!CheminTexteSur(e.FichierMessageEvenement, dossier))
        return false;
    // remove fails for a file that is already gone, so the existence test turns that case into
    // success.
    return QFile::remove(e.FichierMessageEvenement) || !QFileInfo::exists(e.FichierMessageEvenement);
}

// Example: with T as the moment's stored text, the candidates are <folder>/T.txt, then T-2.txt,
// T-3.txt and so on. The first one that neither exists on disk nor matches a taken path, once both
// paths are cleaned, is returned.
QString NouveauFichierTexte(double moment, const QStringList& pris, const QString& dossier) {
    const QString racine = AvecBarreFichier(QDir::cleanPath(dossier)) + moments::texteStocke(moment);
    auto libre = [&](const QString& c) {
        if (QFileInfo::exists(c))
            return false;
        return std::none_of(pris.begin(), pris.end(),
                            [&](const QString& p) { return QDir::cleanPath(p) == QDir::cleanPath(c); });
    };
    QString chemin = racine + QStringLiteral(".txt");
    for (int n = 2; !libre(chemin); ++n)
        chemin = racine + QStringLiteral("-%1.txt").arg(n);
    return chemin;
}

// Returned in the enum's order, cHeureEvenement included.
QStringList ClesEvenement() {
    QStringList cles;
    for (const char* c : kCles)
        cles << QString::fromLatin1(c);
    return cles;
}
