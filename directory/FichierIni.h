// Our own reader and writer of ini-style files (sections of key=value lines), in Windows-1252
// with CR LF. Qt's settings class would change the keys' case, escape the values and pick its
// own encoding; the directory files must stay readable by every existing copy of the program.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

// True only for an existing regular file (or a link to one): a folder, a pipe or a device is no
// directory or import file, and reading a pipe would block the program.
bool fichierExiste(const QString& chemin);

// The whole content of a regular file; raises EEntreeSortie with a French text when the file is
// missing, is not a regular file, or cannot be read to its end.
QByteArray lireFichierEntier(const QString& chemin);

class FichierIni final {
public:
    // Reads the text of a file. Lines end with CR LF, LF or CR; a line "[name]" (blanks around
    // allowed) opens a section, lines "key=value" fill it, lines starting with ";" and lines
    // without "=" are ignored, as is anything before the first section. Key and section names
    // lose their surrounding blanks and compare without regard to case; a value is kept exactly
    // as written after the first "=". Of two sections or keys with one name, the first counts.
    // Windows-1252, unless the text starts with a UTF-8 byte-order mark.
    static FichierIni analyser(QByteArrayView octets);

    bool sectionExiste(const QString& section) const { return indexSection(section) >= 0; }
    // The value, or defaut when the section or the key is missing.
    QString lireChaine(const QString& section, const QString& cle, const QString& defaut = {}) const;
    // The same through a section's position (-1 when missing), for reading many keys of one.
    qsizetype indexSection(const QString& section) const;
    QString lireChaine(qsizetype indexSection, QStringView cle, const QString& defaut = {}) const;
    // Adds the section at the end when new, the key at the end of its section when new, or
    // replaces the value of an existing key.
    void ecrireChaine(const QString& section, const QString& cle, const QString& valeur);

    QStringList sections() const;
    qsizetype nombreSections() const { return m_sections.size(); }

    // The whole file: each section as "[name]", its "key=value" lines, then one blank line; CR LF,
    // Windows-1252. A CR or LF inside a name or value becomes a blank so that no value can start
    // a line of its own (and so a section).
    QByteArray octets() const;

private:
    struct Section {
        QString nom;
        QList<std::pair<QString, QString>> cles;
        // Case-folded key -> position in cles, built only for a section with many keys: a
        // directory entry has ten, and scanning them beats hashing each one.
        QHash<QString, qsizetype> index;
        qsizetype chercher(QStringView cle) const;
        void ajouter(QString cle, QString valeur);
    };

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded section -> position in m_sections
};
