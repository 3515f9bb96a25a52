#include "shell/base/Bureau.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool TBureau::Ouvrir(const QString& fichier) {
    const QFileInfo info(fichier);
    if (!info.isFile())
        return false;
    if (info.isExecutable())
        return QProcess::startDetached(info.absoluteFilePath(), {}, info.absolutePath());
    return QProcess::startDetached(QStringLiteral("xdg-open"), {info.absoluteFilePath()});
}

bool TBureau::OuvrirAdresse(const QString& adresse) {
    const QUrl url(adresse, QUrl::TolerantMode);
    return url.isValid() && QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString()});
}
