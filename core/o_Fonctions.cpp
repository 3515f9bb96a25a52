#include "core/o_Fonctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

QByteArray Brouiller(const QByteArray& texte, const QByteArray& cle) {
    QByteArray r = texte;
    if (!cle.isEmpty() && !r.isEmpty()) {
        qsizetype k = 0;
        for (char& c : r) {
            int s = static_cast<unsigned char>(c) + static_cast<unsigned char>(cle[k]);
            if (s > 255)
                s -= 255; // end-around carry
            c = static_cast<char>(s);
            if (++k == cle.size())
                k = 0;
        }
    }
    for (char& c : r)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    return r;
}

QByteArray Debrouiller(const QByteArray& texte, const QByteArray& cle) {
    QByteArray r = texte;
    for (char& c : r)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    if (!cle.isEmpty() && !r.isEmpty()) {
        qsizetype k = 0;
        for (char& c : r) {
            int d = static_cast<unsigned char>(c) - static_cast<unsigned char>(cle[k]);
            if (d < 0)
                d += 255;
            // 0x00 and 0xFF scramble alike; texts never hold NUL, so the byte was a 'ÿ' and
            // reading it as NUL would cut the text short there.
            if (d == 0 && cle[k] != 0)
                d = 255;
            c = static_cast<char>(d);
            if (++k == cle.size())
                k = 0;
        }
    }
    return r;
}

QString NomFichierValide(const QString& texte, QChar remplacement) {
    qsizetype debut = 0, fin = texte.size();
    while (debut < fin && texte[debut].unicode() <= ' ')
        ++debut;
    while (fin > debut && texte[fin - 1].unicode() <= ' ')
        --fin;
    QString r = texte.mid(debut, fin - debut);
    static const QString interdits = QStringLiteral("\\/:*?<>|\"");
    for (QChar& c : r)
        if (interdits.contains(c))
            c = remplacement;
    return r;
}

bool DossierExiste(const QString& chemin) {
    return !chemin.isEmpty() && QFileInfo(chemin).isDir();
}

bool CreerDossiers(const QString& chemin) {
    if (chemin.isEmpty())
        return false;
    QDir().mkpath(chemin);
    return DossierExiste(chemin);
}

QString AvecBarreFichier(const QString& dossier) {
    return dossier.endsWith(u'/') ? dossier : dossier + u'/';
}

namespace {
QString dossierPartage(const QString& dossierExe) {
    return QDir::cleanPath(dossierExe + QStringLiteral("/../share/bavardin")) + u'/';
}
QString dossierPartage() {
    return dossierPartage(QCoreApplication::applicationDirPath());
}
} // namespace

bool DonneesACoteDuProgramme(const QString& dossierExe) {
    // An installed program (its share folder beside) never writes into its own folder, even
    // when root could: a package owns it.
    return !dossierExe.isEmpty() && QFileInfo(dossierExe).isWritable() &&
           !QFileInfo(dossierPartage(dossierExe)).isDir();
}

QString DossierProgramme() {
    const QString exe = QCoreApplication::applicationDirPath();
    // Test binaries share one folder and run side by side: in Qt's test mode each keeps its own.
    if (DonneesACoteDuProgramme(exe) && !QStandardPaths::isTestModeEnabled())
        return AvecBarreFichier(exe);
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dossier = data + QStringLiteral("/Bavardin/");
    QDir().mkpath(dossier);
    return dossier;
}

QStringList DossiersLangues() {
    QStringList dossiers{DossierProgramme()};
    const QString partage = dossierPartage();
    if (QFileInfo(partage).isDir() && !dossiers.contains(partage))
        dossiers << partage;
    return dossiers;
}

QStringList DossiersRessources() {
    QStringList dossiers{AvecBarreFichier(QCoreApplication::applicationDirPath())};
    const QString partage = dossierPartage();
    if (QFileInfo(partage).isDir() && !dossiers.contains(partage))
        dossiers << partage;
    return dossiers;
}

namespace {
// The user's locale; a bare C locale (a service, a container) gets the program's French.
QLocale localeUtilisateur() {
    const QLocale l = QLocale::system();
    return l.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : l;
}
} // namespace

QString DateCourte(const QDate& date) {
    return localeUtilisateur().toString(date, QLocale::ShortFormat);
}

QString HeureLongue(const QTime& heure) {
    // The long time format without its time-zone field, as the desktop shows it.
    const QLocale l = localeUtilisateur();
    QString f = l.timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return l.toString(heure, f.trimmed());
}

QByteArray lireFichier(const QString& chemin) {
    QFile f(chemin);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EEntreeSortie(
            QStringLiteral("Impossible de lire le fichier %1 : %2").arg(chemin, f.errorString()));
    return f.readAll();
}

QList<QByteArray> decouperLignes(const QByteArray& contenu) {
    QList<QByteArray> lignes;
    qsizetype debut = 0;
    const qsizetype n = contenu.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = contenu[i];
        if (c != '\r' && c != '\n')
            continue;
        lignes << contenu.mid(debut, i - debut);
        if (c == '\r' && i + 1 < n && contenu[i + 1] == '\n')
            ++i;
        debut = i + 1;
    }
    if (debut < n)
        lignes << contenu.mid(debut);
    return lignes;
}

QList<QByteArray> lireLignes(const QString& chemin) {
    return decouperLignes(lireFichier(chemin));
}

QByteArray joindreLignes(const QList<QByteArray>& lignes) {
    qsizetype total = 0;
    for (const auto& l : lignes)
        total += l.size() + 2;
    QByteArray r;
    r.reserve(total);
    for (const auto& l : lignes) {
        r += l;
        r += "\r\n";
    }
    return r;
}

void ecrireFichiersAtomiques(const QList<std::pair<QString, QByteArray>>& fichiers) {
    std::vector<std::unique_ptr<QTemporaryFile>> temporaires;
    for (const auto& [chemin, contenu] : fichiers) {
        auto t = std::make_unique<QTemporaryFile>(chemin + QStringLiteral(".XXXXXX"));
        if (!t->open() || t->write(contenu) != contenu.size() || !t->flush() ||
            ::fsync(int(t->handle())) != 0)
            throw EEntreeSortie(
                QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(chemin, t->errorString()));
        temporaires.push_back(std::move(t));
    }
    // Each rename replaces its target whole; they follow one another with nothing in between.
    for (size_t i = 0; i < temporaires.size(); ++i) {
        const QString& chemin = fichiers[qsizetype(i)].first;
        if (::rename(QFile::encodeName(temporaires[i]->fileName()).constData(),
                     QFile::encodeName(chemin).constData()) != 0)
            throw EEntreeSortie(QStringLiteral("Impossible de remplacer le fichier %1").arg(chemin));
        temporaires[i]->setAutoRemove(false);
    }
}

void ecrireFichierAtomique(const QString& chemin, const QByteArray& contenu) {
    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size() || !f.commit())
        throw EEntreeSortie(
            QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(chemin, f.errorString()));
}
