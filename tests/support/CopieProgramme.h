// A private copy of the program folder for a run of the real program: what the program writes
// beside itself (the error log, the message store) lands in the copy, never in the build.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Copies the executable and the tray icons that lie beside it into `dossier` (created when
// missing); the copy's path, or empty when the executable could not be copied.
inline QString copierProgramme(const QString& executable, const QString& dossier) {
    QDir().mkpath(dossier);
    const QFileInfo exe(executable);
    const QString copie = QDir(dossier).filePath(exe.fileName());
    QFile::remove(copie);
    if (!QFile::copy(executable, copie))
        return {};
    for (const char* icone : {"Ensemble.ico", "Occupe.ico", "Seul.ico"}) {
        const QString source = exe.dir().filePath(QLatin1String(icone));
        QFile::remove(QDir(dossier).filePath(QLatin1String(icone)));
        if (QFile::exists(source))
            QFile::copy(source, QDir(dossier).filePath(QLatin1String(icone)));
    }
    return copie;
}
