// Program functions shared by every subsystem: the text scrambler, file-name cleaning, folder
// services, the program folder, and whole-file reads and atomic writes.
#pragma once

#include "core/Erreurs.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>
#include <utility>

QByteArray Brouiller(const QByteArray& texte, const QByteArray& cle);
QByteArray Debrouiller(const QByteArray& texte, const QByteArray& cle);

inline constexpr char kCleMessage[] = "QUIDAM";
inline constexpr char kCleMotsDePasse[] = "CLEFMOTS";

QString NomFichierValide(const QString& texte, QChar remplacement);

// The value of a hexadecimal digit (either case), or -1.
inline int chiffreHexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool DossierExiste(const QString& chemin);
bool CreerDossiers(const QString& chemin);

// The folder "beside the program": the executable's folder when writable and not an installed
// one (no <prefix>/share/bavardin beside it), else $XDG_DATA_HOME/Bavardin. Always ends with "/".
QString DossierProgramme();
// Whether the program in dossierExe keeps its files beside itself (a portable copy).
bool DonneesACoteDuProgramme(const QString& dossierExe);
// Folders searched for language files: the program folder, then the installed share folder.
QStringList DossiersLangues();
// Folders of the files installed with the program (tray icons): the executable's folder, then the
// installed share folder (<prefix>/share/bavardin). Each ends with "/".
QStringList DossiersRessources();
// Adds "/" to a file-system folder path unless it already ends with one.
QString AvecBarreFichier(const QString& dossier);

// Dates and times as the user's desktop shows them: the short date format and the long time
// format (without its time zone) of the user's locale; a bare C locale gets French.
QString DateCourte(const QDate& date);
QString HeureLongue(const QTime& heure);

// Whole file as bytes; raises EEntreeSortie when it exists but cannot be read.
QByteArray lireFichier(const QString& chemin);
// Lines split at CR LF, LF or CR alone; a missing file gives no line.
QList<QByteArray> lireLignes(const QString& chemin);
// Writes through a temporary file renamed over the target, so a crash never leaves half a file.
// Raises EEntreeSortie on failure.
void ecrireFichierAtomique(const QString& chemin, const QByteArray& contenu);
// Several files that belong together: each is written and flushed to a temporary file first, then
// all are renamed over their targets one right after the other, in the order given. Raises
// EEntreeSortie (and leaves every target as it was) when a temporary file cannot be written.
void ecrireFichiersAtomiques(const QList<std::pair<QString, QByteArray>>& fichiers);
// The lines joined with CR LF after each one.
QByteArray joindreLignes(const QList<QByteArray>& lignes);
// Splits bytes into lines at CR LF, LF or CR alone (no empty last line for a final break).
QList<QByteArray> decouperLignes(const QByteArray& contenu);

// Walks the lines of a text split as decouperLignes splits bytes, without copying them.
class LecteurLignes {
public:
    explicit LecteurLignes(QStringView texte) : m_texte(texte) {}
    // The next line, or false at the end of the text.
    bool suivante(QStringView& ligne) {
        if (m_debut >= m_texte.size())
            return false;
        qsizetype fin = m_debut;
        while (fin < m_texte.size() && m_texte[fin] != u'\r' && m_texte[fin] != u'\n')
            ++fin;
        ligne = m_texte.sliced(m_debut, fin - m_debut);
        m_debut = fin + 1;
        if (fin + 1 < m_texte.size() && m_texte[fin] == u'\r' && m_texte[fin + 1] == u'\n')
            ++m_debut;
        return true;
    }

private:
    QStringView m_texte;
    qsizetype m_debut = 0;
};
