#include "core/Execution.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

bool DossierPrive(const QString& chemin, QString* raison) {
    struct stat st {};
    if (::lstat(QFile::encodeName(chemin).constData(), &st) != 0) {
        *raison = QStringLiteral("%1 est introuvable").arg(chemin);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *raison = QStringLiteral("%1 n'est pas un dossier").arg(chemin);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *raison = QStringLiteral("le dossier %1 appartient à un autre utilisateur").arg(chemin);
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        *raison = QStringLiteral("le dossier %1 est ouvert à d'autres utilisateurs").arg(chemin);
        return false;
    }
    return true;
}

std::optional<QString> DossierExecution(QString* erreur) {
    QString raison;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && DossierPrive(xdg, &raison))
        return QDir::cleanPath(xdg);
    // A TMPDIR that names no folder must not send the fallback to the root of the disk.
    QString temporaire = QDir::tempPath();
    if (temporaire.isEmpty() || !QFileInfo(temporaire).isDir())
        temporaire = QStringLiteral("/tmp");
    const QString repli = temporaire + QStringLiteral("/bavardin-") + QString::number(::geteuid());
    // Made private from the first instant; an existing one is used only if it is ours already.
    if (::mkdir(QFile::encodeName(repli).constData(), S_IRWXU) != 0 && errno != EEXIST)
        raison = QStringLiteral("impossible de créer le dossier %1").arg(repli);
    else if (DossierPrive(repli, &raison))
        return repli;
    if (erreur)
        *erreur = raison;
    return std::nullopt;
}

QString FichierVerrou(const QString& dossier, const QString& nom) {
    return dossier + u'/' + nom + QStringLiteral(".lock");
}
