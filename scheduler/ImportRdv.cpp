/*
 * Imports appointments from an INI-style file. LireIni parses the bytes into sections and keys,
 * ImporterRdv reads the sections RV0, RV1 and so on until the first that is missing, and
 * LireDateCourte reads each Date in the order of the user's short date format. Section and key
 * names match after trimming and case folding. Each appointment becomes an inactive yearly event.
 * The import stops at the first bad date or when no place is left, keeping the events already read
 * along with an error text.
 */
#include "scheduler/ImportRdv.h"

#include "core/Cp1252.h"
#include "core/o_Fonctions.h"
#include "scheduler/Moments.h"

#include <QLocale>
#include <algorithm>
#include <array>

namespace {

QString cleDe(const QString& nom) {
    return nom.trimmed().toCaseFolded();
}

// A C locale gives no user order, so French (France) is used instead; its short dates put the day
// first.
QLocale localeUtilisateur() {
    const QLocale l = QLocale::system();
    return l.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : l;
}

QString pasUneDate(const QString& texte) {
    return QStringLiteral("'%1' n'est pas une date correcte").arg(texte);
}

} // namespace

bool TIni::SectionExiste(const QString& section) const {
    return m_index.contains(cleDe(section));
}

QString TIni::LireChaine(const QString& section, const QString& cle, const QString& defaut) const {
    const auto s = m_index.constFind(cleDe(section));
    if (s == m_index.constEnd())
        return defaut;
    const auto& valeurs = m_sections[size_t(*s)].valeurs;
    const auto v = valeurs.constFind(cleDe(cle));
    return v == valeurs.constEnd() ? defaut : *v;
}

TIni LireIni(const QByteArray& octets) {
    TIni ini;
    // A UTF-8 byte order mark selects UTF-8 and is dropped; any other file is read as
    // Windows-1252.
    const QByteArray bom("\xEF\xBB\xBF", 3);
    QString texte;
    if (octets.startsWith(bom))
        texte = QString::fromUtf8(octets.mid(3));
    else
        texte = cp1252::decode(octets);
    qsizetype courante = -1;
    LecteurLignes lignes(texte);
    QStringView brute;
    while (lignes.suivante(brute)) {
        const QString ligne = brute.trimmed().toString();
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')))
            continue;
        if (ligne.size() >= 2 && ligne.startsWith(QLatin1Char('[')) && ligne.endsWith(QLatin1Char(']'))) {
            // A repeated section opens one that look-ups never reach: the first of a name wins.
            ini.m_sections.emplace_back();
            courante = qsizetype(ini.m_sections.size()) - 1;
            const QString nom = cleDe(ligne.mid(1, ligne.size() - 2));
            if (!ini.m_index.contains(nom))
                ini.m_index.insert(nom, courante);
            continue;
        }
        // Lines before the first section header are ignored.
        if (courante < 0)
            continue;
        // The key ends at the first "=", so a value may itself contain "=". A line without "=" is
        // a key with an empty value. When a section repeats a key, the first value is kept.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        const QString cle = cleDe(egal < 0 ? ligne : ligne.left(egal));
        auto& valeurs = ini.m_sections[size_t(courante)].valeurs;
        if (!valeurs.contains(cle))
            valeurs.insert(cle, egal < 0 ? QString() : ligne.mid(egal + 1).trimmed());
    }
    return ini;
}

std::optional<QDate> LireDateCourte(const QString& texte, int anneeCourante, QString* erreur) {
    auto refus = [&](const QString& message) -> std::optional<QDate> {
        if (erreur)
            *erreur = message;
        return std::nullopt;
    };
    // The order of day, month and year in the user's short date format.
    const QString format = localeUtilisateur().dateFormat(QLocale::ShortFormat);
    // Sorting the first positions of the three letters gives the order of the fields. Example:
    // "M/d/yy" puts M at 0, d at 2 and y at 4, so the order is month, day, year. A format that
    // lacks one of the letters falls back to day, month, year.
    std::array<std::pair<qsizetype, char>, 3> ordre = {{{format.indexOf(QLatin1Char('d')), 'd'},
                                                        {format.indexOf(QLatin1Char('M')), 'M'},
                                                        {format.indexOf(QLatin1Char('y')), 'y'}}};
    if (ordre[0].first < 0 || ordre[1].first < 0 || ordre[2].first < 0)
        ordre = {{{0, 'd'}, {1, 'M'}, {2, 'y'}}};
    std::sort(ordre.begin(), ordre.end());

    // Three runs of digits, separated by one of the usual separators and nothing else.
    const QString t = texte.trimmed();
    QStringList nombres;
    QString courant;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            courant += c;
            continue;
        }
        // A separator must close a nonempty run of digits, which refuses a leading separator and
        // two separators in a row. The test after the loop refuses a trailing one.
        if (!QStringLiteral("/.- ").contains(c) || courant.isEmpty())
            return refus(pasUneDate(texte));
        nombres << courant;
        courant.clear();
    }
    if (courant.isEmpty())
        return refus(pasUneDate(texte));
    nombres << courant;
    if (nombres.size() != 3)
        return refus(pasUneDate(texte));
    int jour = 0, mois = 0, annee = 0;
    qsizetype chiffresAnnee = 0;
    for (int i = 0; i < 3; ++i) {
        // Nine digits always fit in an int, so toInt cannot overflow.
        if (nombres[i].size() > 9)
            return refus(pasUneDate(texte));
        const int v = nombres[i].toInt();
        switch (ordre[size_t(i)].second) {
        case 'd':
            jour = v;
            break;
        case 'M':
            mois = v;
            break;
        default:
            annee = v;
            chiffresAnnee = nombres[i].size();
        }
    }
    // A year of one or two digits is placed in the window from the current year minus 50 to the
    // current year plus 49. Example: with a current year of 2030 the base is 1980. "85" gives
    // 1985, while "79" gives 1979, which is below the base, so it becomes 2079.
    if (chiffresAnnee <= 2) {
        // The hundred years that start fifty years before the current one.
        const int base = anneeCourante - 50;
        annee += base / 100 * 100;
        if (annee < base)
            annee += 100;
    }
    // Years of three or more digits are taken as written, so "0000" or any year beyond 9999 is
    // refused here.
    if (annee < 1 || annee > 9999)
        return refus(pasUneDate(texte) + QStringLiteral(" : l'année doit être comprise entre 1 et 9999"));
    if (!QDate::isValid(annee, mois, jour))
        return refus(pasUneDate(texte));
    return QDate(annee, mois, jour);
}

// places is how many more events the list can take. The limit is tested only once another section
// exists, so filling the list exactly gives no error.
TResultatImport ImporterRdv(const QByteArray& octets, int anneeCourante, int places) {
    TResultatImport r;
    const TIni ini = LireIni(octets);
    for (int n = 0;; ++n) {
        const QString section = QStringLiteral("RV%1").arg(n);
        if (!ini.SectionExiste(section))
            break;
        if (qsizetype(r.evenements.size()) >= places) {
            r.erreur = texteLimiteEvenements();
            break;
        }
        const QString texteDate = ini.LireChaine(section, QStringLiteral("Date"));
        QString message;
        const std::optional<QDate> date = LireDateCourte(texteDate, anneeCourante, &message);
        // The events read before the bad section stay in the result.
        if (!date) {
            r.erreur = QStringLiteral("Import arrêté à la section [%1] : %2.").arg(section, message);
            break;
        }
        // Every imported event starts inactive, with Prevenir 3 (a week's lead), Frequence 5
        // (yearly) and TypeExtinction 2. The text fields get their placeholder words.
        auto e = std::make_unique<TEnregistrementEvenement>();
        e->Nom = ini.LireChaine(section, QStringLiteral("Message"));
        e->TypeEvenement = 0;
        e->Actif = false;
        e->RappelAffiche = false;
        e->SupprimeApresEmploi = false;
        e->MajAPartirDuJourCourant = false;
        e->MajAPartirDeHeureCourante = false;
        e->DateEvenement = moments::momentDe(*date);
        e->Prevenir = 3;
        e->Frequence = 5;
        e->JoursAExclure = 0;
        e->FichierMessageEvenement = QStringLiteral("Aucun");
        e->FichierEvenement = QStringLiteral("Aucun");
        e->ParametreEvenement = QStringLiteral("Aucun");
        e->TypeExtinction = 2;
        e->CourrierDestinataire = QStringLiteral("Personne");
        e->CourrierSujet = QStringLiteral("Pas de sujet");
        r.evenements.push_back(std::move(e));
    }
    return r;
}
