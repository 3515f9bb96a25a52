#include "directory/Annuaire.h"

#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "directory/ImportCsv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr QLatin1StringView kSection("Telephone");

// Only a-z change case, as the tabs compare them.
QChar majusculeAscii(QChar c) {
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - 32) : c;
}

// One list of the store whole: every value "0", "1", ... up to the first missing one, in one
// query of the key's values. The store's own list read stops at 1001 items, and a directory
// cut there at its next save would lose the rest.
QStringList lireListeEntiere(TContexte& ctx, const QString& champ) {
    const auto cle = ctx.base().trouverCle(Racine::CurrentUser,
                                           AvecSeparateur(ctx.CheminBase()) + kSection + u'\\' + champ);
    if (!cle)
        return {};
    const QList<ValeurRegistre> valeurs = ctx.base().valeurs(*cle);
    // Written by the list write in order, so value i is normally at position i; any other
    // layout (a hand-made key, an import) goes through the names.
    QHash<QString, qsizetype> parNom;
    auto position = [&](qsizetype i) -> qsizetype {
        const QString nom = QString::number(i);
        if (i < valeurs.size() && valeurs[i].nom == nom)
            return i;
        // Every value so far stood at its own place, so all n values are "0" to "n-1".
        if (i >= valeurs.size() && parNom.isEmpty())
            return -1;
        if (parNom.isEmpty())
            for (qsizetype k = 0; k < valeurs.size(); ++k)
                parNom.insert(valeurs[k].nom.toLower(), k);
        return parNom.value(nom, -1);
    };
    QStringList liste;
    liste.reserve(valeurs.size());
    for (qsizetype i = 0;; ++i) {
        const qsizetype p = position(i);
        if (p < 0)
            break;
        const ValeurRegistre& v = valeurs[p];
        // A value of another type is no text: it reads as empty and keeps its entry's place.
        const bool texte = v.type == TypeValeur::Sz || v.type == TypeValeur::ExpandSz;
        liste << (texte ? cp1252::decode(v.donnees) : QString());
    }
    return liste;
}

// The same file under two names (links included), or the same path when one does not exist yet.
bool memeFichier(const QString& a, const QString& b) {
    struct stat sa {
    }, sb{};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

QString texteOuDefaut(const char* cle, const QString& defaut) {
    const QString t = TexteDe(QStringLiteral("Form_Telephone"), QLatin1String(cle));
    return t.isEmpty() ? defaut : t;
}

} // namespace

Onglet Onglet::numero(int index) {
    if (index >= 0 && index < 26)
        return {Lettre, QChar(u'A' + index)};
    switch (index) {
    case 26:
        return {Autres, {}};
    case 28:
        return {TousPublics, {}};
    case 29:
        return {TousPrives, {}};
    default:
        return {Tous, {}};
    }
}

QStringList Onglet::Textes() {
    QStringList textes;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        textes << QString(QChar(c));
    textes << texteOuDefaut("stAutres", QStringLiteral("Autres"))
           << texteOuDefaut("stTous", QStringLiteral("Tous"))
           << texteOuDefaut("stTousPublics", QStringLiteral("Tous les publics"))
           << texteOuDefaut("stTousPrives", QStringLiteral("Tous les privés"));
    return textes;
}

bool Onglet::admet(const FicheTelephone& f) const {
    switch (genre) {
    case Lettre:
        return !f.Nom.isEmpty() && majusculeAscii(f.Nom[0]) == lettre;
    case Autres: {
        if (f.Nom.isEmpty())
            return true;
        const QChar c = majusculeAscii(f.Nom[0]);
        return c < u'A' || c > u'Z';
    }
    case Tous:
        return true;
    case TousPublics:
        return f.origine == Origine::Public;
    case TousPrives:
        return f.origine == Origine::Prive;
    }
    return false;
}

Annuaire::Annuaire(TContexte& contexte)
    : m_contexte(contexte), m_collateur(QLocale(QLocale::French, QLocale::France)) {}

void Annuaire::ajouterFiche(FicheTelephone fiche) {
    m_cles.push_back(cleDeTri(fiche.Nom));
    m_fiches.append(std::move(fiche));
}

void Annuaire::ChargerSansPublics() {
    m_fiches.clear();
    m_cles.clear();
    ChargerPrives();
}

Annuaire::LecturePublics Annuaire::lirePublics(const QString& fichier) {
    LecturePublics l;
    if (fichier.isEmpty() || !fichierExiste(fichier))
        return l;
    try {
        l.fiches = fichesDe(FichierIni::analyser(lireFichierEntier(fichier)));
    } catch (const EEntreeSortie& e) {
        l.erreur = e.message();
        l.fiches.clear();
        return l;
    }
    const QCollator collateur(QLocale(QLocale::French, QLocale::France));
    l.cles.reserve(size_t(l.fiches.size()));
    for (const FicheTelephone& f : std::as_const(l.fiches))
        l.cles.push_back(collateur.sortKey(f.Nom));
    return l;
}

std::optional<QString> Annuaire::ajouterPublics(LecturePublics l) {
    if (l.erreur)
        return l.erreur;
    m_fiches.append(std::move(l.fiches));
    m_cles.insert(m_cles.end(), std::make_move_iterator(l.cles.begin()),
                  std::make_move_iterator(l.cles.end()));
    return std::nullopt;
}

std::optional<QString> Annuaire::Charger() {
    ChargerSansPublics();
    const QString pub = m_contexte.LireChaineInitiale(reglages::FichierTelephonePublic.nom());
    if (m_contexte.LireBooleenInitial(reglages::UtiliserAnnuairePublic.nom()) && fichierExiste(pub)) {
        try {
            ChargerPublics(pub);
        } catch (const EEntreeSortie& e) {
            return e.message();
        }
    }
    return std::nullopt;
}

void Annuaire::ChargerPrives() {
    std::array<QStringList, kChampsFiche.size()> listes;
    qsizetype n = 0;
    for (size_t i = 0; i < kChampsFiche.size(); ++i) {
        listes[i] = lireListeEntiere(m_contexte, QLatin1String(kChampsFiche[i].cleListe));
        n = std::max(n, listes[i].size());
    }
    // An entry for the longest list: an item whose name went missing keeps its other fields.
    m_fiches.reserve(m_fiches.size() + n);
    m_cles.reserve(m_cles.size() + size_t(n));
    for (qsizetype k = 0; k < n; ++k) {
        FicheTelephone f;
        for (size_t i = 0; i < kChampsFiche.size(); ++i)
            f.*kChampsFiche[i].membre = listes[i].value(k);
        f.origine = Origine::Prive;
        ajouterFiche(std::move(f));
    }
}

QList<FicheTelephone> Annuaire::fichesDe(const FichierIni& ini) {
    std::array<QString, kChampsFiche.size()> cles;
    for (size_t i = 0; i < cles.size(); ++i)
        cles[i] = QString::fromLatin1(kChampsFiche[i].clePublique);
    QList<FicheTelephone> fiches;
    for (qsizetype n = 0;; ++n) {
        const qsizetype section = ini.indexSection(QStringLiteral("TEL") + QString::number(n));
        if (section < 0)
            break;
        FicheTelephone f;
        for (size_t i = 0; i < cles.size(); ++i)
            f.*kChampsFiche[i].membre = ini.lireChaine(section, cles[i]);
        f.origine = Origine::Public;
        fiches.append(std::move(f));
    }
    return fiches;
}

void Annuaire::ChargerPublics(const QString& fichier) {
    const QList<FicheTelephone> publiques = fichesDe(FichierIni::analyser(lireFichierEntier(fichier)));
    m_fiches.reserve(m_fiches.size() + publiques.size());
    m_cles.reserve(m_cles.size() + size_t(publiques.size()));
    for (const FicheTelephone& f : publiques)
        ajouterFiche(f);
}

QList<qsizetype> Annuaire::FiltrerOnglet(const Onglet& onglet) const {
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < m_fiches.size(); ++i)
        if (onglet.admet(m_fiches[i]))
            positions.append(i);
    std::stable_sort(positions.begin(), positions.end(), [this](qsizetype a, qsizetype b) {
        return m_cles[size_t(a)].compare(m_cles[size_t(b)]) < 0;
    });
    return positions;
}

qsizetype Annuaire::LocaliserFiche(const FicheTelephone& ligne) const {
    for (qsizetype i = 0; i < m_fiches.size(); ++i)
        if (m_fiches[i].origine == ligne.origine && m_fiches[i].memesChamps(ligne))
            return i;
    return -1;
}

bool Annuaire::Ajouter(const FicheTelephone& champs) {
    if (champs.Nom.isEmpty())
        return false;
    FicheTelephone f = champs;
    f.origine = Origine::Prive;
    ajouterFiche(std::move(f));
    return true;
}

bool Annuaire::Modifier(qsizetype position, const FicheTelephone& champs) {
    if (position < 0 || position >= m_fiches.size() || m_fiches[position].origine == Origine::Public)
        return false;
    FicheTelephone f = champs;
    f.origine = Origine::Prive;
    m_cles[size_t(position)] = cleDeTri(f.Nom);
    m_fiches[position] = std::move(f);
    return true;
}

bool Annuaire::Supprimer(qsizetype position) {
    if (position < 0 || position >= m_fiches.size() || m_fiches[position].origine == Origine::Public)
        return false;
    m_fiches.removeAt(position);
    m_cles.erase(m_cles.begin() + position);
    return true;
}

std::optional<QString> Annuaire::ImporterCSV(const QString& fichier) {
    LectureImport lecture = lireImport(fichier, fichierPublicEnUsage());
    return appliquerImport(lecture);
}

QString Annuaire::fichierPublicEnUsage() const {
    if (!m_contexte.LireBooleenInitial(reglages::UtiliserAnnuairePublic.nom()))
        return {};
    return m_contexte.LireChaineInitiale(reglages::FichierTelephonePublic.nom());
}

Annuaire::LectureImport Annuaire::lireImport(const QString& fichier, const QString& publique) {
    LectureImport l;
    try {
        l.importees = lireFichierCsv(fichier);
    } catch (const EEntreeSortie& e) {
        l.erreurCsv = e.message();
        return l;
    }
    LecturePublics publiques = lirePublics(publique);
    if (publiques.erreur) {
        // When it cannot be read now, the public entries already shown stay rather than vanish.
        l.erreurPublic = publiques.erreur;
    } else {
        l.publiques = std::move(publiques.fiches);
    }
    // The sort keys too: on a large import they are most of the work. A collator of this thread.
    const QCollator collateur(QLocale(QLocale::French, QLocale::France));
    l.cles.reserve(size_t(l.importees.size()) + publiques.cles.size());
    for (const FicheTelephone& f : std::as_const(l.importees))
        l.cles.push_back(collateur.sortKey(f.Nom));
    if (l.publiques)
        l.cles.insert(l.cles.end(), std::make_move_iterator(publiques.cles.begin()),
                      std::make_move_iterator(publiques.cles.end()));
    return l;
}

std::optional<QString> Annuaire::appliquerImport(LectureImport& l) {
    if (l.erreurCsv)
        return l.erreurCsv;
    QList<FicheTelephone> fiches = std::move(l.importees);
    std::vector<QCollatorSortKey> cles = std::move(l.cles);
    if (l.publiques) {
        fiches.append(std::move(*l.publiques));
    } else {
        for (qsizetype i = 0; i < m_fiches.size(); ++i)
            if (m_fiches[i].origine == Origine::Public) {
                fiches.append(m_fiches[i]);
                cles.push_back(m_cles[size_t(i)]);
            }
    }
    // What was held goes back to the caller, who chooses where it is freed.
    l.importees = std::exchange(m_fiches, std::move(fiches));
    l.cles = std::exchange(m_cles, std::move(cles));
    l.publiques.reset();
    return l.erreurPublic;
}

QByteArray Annuaire::texteAnnuairePrive(const QList<FicheTelephone>& fiches) {
    FichierIni ini;
    qsizetype k = 0;
    for (const FicheTelephone& f : fiches) {
        if (f.origine != Origine::Prive)
            continue;
        const QString section = QStringLiteral("TEL") + QString::number(k++);
        for (const ChampFiche& c : kChampsFiche)
            ini.ecrireChaine(section, QLatin1String(c.cleListe), f.*c.membre);
    }
    return ini.octets();
}

std::optional<QString> Annuaire::SauverAnnuaire() {
    QStringList erreurs;

    // Every list as long as the entries: a missing field is stored empty, never borrowed from
    // another list.
    std::array<QStringList, kChampsFiche.size()> listes;
    for (const FicheTelephone& f : std::as_const(m_fiches)) {
        if (f.origine != Origine::Prive)
            continue;
        for (size_t i = 0; i < kChampsFiche.size(); ++i)
            listes[i] << f.*kChampsFiche[i].membre;
    }
    try {
        RegistreBase::Transaction t(m_contexte.base());
        for (size_t i = 0; i < kChampsFiche.size(); ++i)
            m_contexte.EcrireListe(listes[i], kSection, QLatin1String(kChampsFiche[i].cleListe));
        t.valider();
    } catch (const ERegistre& e) {
        erreurs << e.message();
    }

    const QString prive = m_contexte.LireChaineInitiale(reglages::FichierTelephonePrive.nom());
    const QString pub = m_contexte.LireChaineInitiale(reglages::FichierTelephonePublic.nom());
    if (!prive.isEmpty()) {
        if (!pub.isEmpty() && memeFichier(prive, pub)) {
            erreurs << QStringLiteral("L'annuaire privé %1 est aussi l'annuaire public : il n'a pas été "
                                      "réécrit, l'annuaire public ne change jamais.")
                           .arg(prive);
        } else {
            try {
                ecrireFichierAtomique(prive, texteAnnuairePrive(m_fiches));
            } catch (const EEntreeSortie& e) {
                erreurs << e.message();
            }
        }
    }
    if (erreurs.isEmpty())
        return std::nullopt;
    return erreurs.join(u'\n');
}
