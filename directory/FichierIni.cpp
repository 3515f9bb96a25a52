/*
 * Reads whole files and turns their bytes into sections of keys, and back. analyser decodes the
 * text, walks its lines once and fills the sections in file order, each with its keys in a list
 * and, past sixteen keys, a hash of case-folded names; the file-wide hash maps case-folded section
 * names to positions. Both analyser and ecrireChaine ask chercher before appending, so no section
 * holds one key twice, and octets writes everything back in the same order.
 */
#include "directory/FichierIni.h"

#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/o_Fonctions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Blanks and control characters, as the original trims them.
bool estBlanc(QChar c) {
    return c.unicode() <= 0x20;
}

// Example: "  Nom = " gives "Nom =", since every code unit up to 0x20 is cut from both ends; an
// all-blank line gives an empty view, which analyser skips.
QStringView rogner(QStringView s) {
    qsizetype debut = 0, fin = s.size();
    while (debut < fin && estBlanc(s[debut]))
        ++debut;
    while (fin > debut && estBlanc(s[fin - 1]))
        --fin;
    return s.sliced(debut, fin - debut);
}

// A CR LF pair becomes one blank and any other CR or LF one blank each, so "a\r\nb" gives "a b";
// text with neither comes back as it is.
QString surUneLigne(const QString& s) {
    if (!s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    QString r = s;
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

} // namespace

bool fichierExiste(const QString& chemin) {
    return !chemin.isEmpty() && QFileInfo(chemin).isFile();
}

// The existence test comes first, so a folder or a pipe is refused before any open; the error is
// checked after readAll, so a read that fails partway raises instead of returning part of the
// file.
QByteArray lireFichierEntier(const QString& chemin) {
    if (!fichierExiste(chemin))
        throw EEntreeSortie(QStringLiteral("Le fichier %1 est introuvable.").arg(chemin));
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        throw EEntreeSortie(
            QStringLiteral("Impossible de lire le fichier %1 : %2").arg(chemin, f.errorString()));
    QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EEntreeSortie(
            QStringLiteral("Impossible de lire le fichier %1 : %2").arg(chemin, f.errorString()));
    return octets;
}

FichierIni FichierIni::analyser(QByteArrayView octets) {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    QString texte;
    if (octets.startsWith(QByteArrayView(kBom, 3)))
        texte = QStringDecoder(QStringDecoder::Utf8)(octets.sliced(3));
    else
        texte = cp1252::decode(octets);

    FichierIni ini;
    Section* courante = nullptr;
    bool ignorer = false; // a repeated section: the first one counts
    QStringList nomsCles;
    LecteurLignes lignes(texte);
    QStringView ligne;
    while (lignes.suivante(ligne)) {
        const QStringView r = rogner(ligne);
        if (r.isEmpty() || r.startsWith(u';'))
            continue;
        if (r.startsWith(u'[') && r.endsWith(u']') && r.size() >= 2) {
            const QString nom = rogner(r.sliced(1, r.size() - 2)).toString();
            const QString cle = nom.toCaseFolded();
            // A section already seen: its lines are skipped until the next header, so the keys of
            // its first occurrence stay as they were.
            if (ini.m_index.contains(cle)) {
                ignorer = true;
                courante = nullptr;
                continue;
            }
            ignorer = false;
            ini.m_index.insert(cle, ini.m_sections.size());
            ini.m_sections.append(Section{nom, {}, {}});
            courante = &ini.m_sections.last();
            continue;
        }
        if (!courante || ignorer)
            continue;
        // The "=" is searched in the untrimmed line so that the value keeps its blanks: "Tel = 01
        // " gives the key "Tel" and the value " 01 ".
        const qsizetype egal = ligne.indexOf(u'=');
        if (egal < 0)
            continue;
        const QStringView nomCle = rogner(ligne.first(egal));
        // A key already in the section is skipped, so its first value stands.
        if (courante->chercher(nomCle) >= 0)
            continue;
        // Every entry repeats the same few key names: share one copy of each.
        auto connu = std::find_if(nomsCles.cbegin(), nomsCles.cend(),
                                  [&](const QString& n) { return QStringView(n) == nomCle; });
        // At most 64 names are kept; when full, the oldest is dropped, which only loses sharing,
        // never a key. The iterator to the new name is taken after the append.
        if (connu == nomsCles.cend()) {
            if (nomsCles.size() >= 64)
                nomsCles.removeFirst();
            nomsCles.append(nomCle.toString());
            connu = nomsCles.cend() - 1;
        }
        courante->ajouter(*connu, ligne.sliced(egal + 1).toString());
    }
    return ini;
}

namespace {
constexpr qsizetype kClesSansIndex = 16;
}

// Up to sixteen keys a scan compares without case; from the seventeenth on, the hash of
// case-folded names answers alone.
qsizetype FichierIni::Section::chercher(QStringView cle) const {
    if (!index.isEmpty())
        return index.value(cle.toString().toCaseFolded(), -1);
    for (qsizetype i = 0; i < cles.size(); ++i)
        if (QStringView(cles[i].first).compare(cle, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void FichierIni::Section::ajouter(QString cle, QString valeur) {
    cles.append({std::move(cle), std::move(valeur)});
    // Example: the 17th key finds the hash empty, indexes keys 0 to 15, then itself at 16; each
    // later key adds only its own entry.
    if (cles.size() > kClesSansIndex) {
        if (index.isEmpty())
            for (qsizetype i = 0; i + 1 < cles.size(); ++i)
                index.insert(cles[i].first.toCaseFolded(), i);
        index.insert(cles.last().first.toCaseFolded(), cles.size() - 1);
    }
}

qsizetype FichierIni::indexSection(const QString& section) const {
    return m_index.value(section.toCaseFolded(), -1);
}

QString FichierIni::lireChaine(qsizetype indexSection, QStringView cle, const QString& defaut) const {
    if (indexSection < 0 || indexSection >= m_sections.size())
        return defaut;
    const Section& s = m_sections[indexSection];
    const qsizetype i = s.chercher(cle);
    return i < 0 ? defaut : s.cles[i].second;
}

QString FichierIni::lireChaine(const QString& section, const QString& cle, const QString& defaut) const {
    return lireChaine(indexSection(section), cle, defaut);
}

void FichierIni::ecrireChaine(const QString& section, const QString& cle, const QString& valeur) {
    const QString sMin = section.toCaseFolded();
    auto it = m_index.constFind(sMin);
    // A new section gets its position before the append, which is then its index in m_sections.
    if (it == m_index.constEnd()) {
        it = m_index.insert(sMin, m_sections.size());
        m_sections.append(Section{section, {}, {}});
    }
    Section& s = m_sections[*it];
    if (const qsizetype k = s.chercher(cle); k >= 0)
        s.cles[k].second = valeur;
    else
        s.ajouter(cle, valeur);
}

QStringList FichierIni::sections() const {
    QStringList noms;
    noms.reserve(m_sections.size());
    for (const Section& s : m_sections)
        noms << s.nom;
    return noms;
}

// Names and values pass through surUneLigne, so a value "a\nb" is written as "a b" and reads back
// that way.
QByteArray FichierIni::octets() const {
    QString texte;
    for (const Section& s : m_sections) {
        texte += u'[' + surUneLigne(s.nom) + QStringLiteral("]\r\n");
        for (const auto& [cle, valeur] : s.cles)
            texte += surUneLigne(cle) + u'=' + surUneLigne(valeur) + QStringLiteral("\r\n");
        texte += QStringLiteral("\r\n");
    }
    return cp1252::encode(texte);
}
