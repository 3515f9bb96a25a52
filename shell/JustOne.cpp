#include "shell/JustOne.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request longer than this is no request of ours: the connection is dropped.
constexpr qsizetype kLigneMax = 1 << 20;

// A folder that only this user can enter: ours, a real folder (not a link), no access for others.
bool dossierPrive(const QString& chemin, QString* raison) {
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

// The other end of a local connection runs as this user.
bool memeUtilisateur(QLocalSocket* s) {
    ucred cred{};
    socklen_t taille = sizeof cred;
    return ::getsockopt(static_cast<int>(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &taille) ==
               0 &&
           cred.uid == ::geteuid();
}

} // namespace

JustOne::JustOne(const QString& nom, QObject* parent) : QObject(parent), m_nom(nom) {}

JustOne::~JustOne() = default;

std::optional<QString> JustOne::dossierExecution(QString* erreur) {
    QString raison;
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && dossierPrive(xdg, &raison))
        return QDir::cleanPath(xdg);
    const QString repli = QDir::tempPath() + QStringLiteral("/bavardin-") + QString::number(::geteuid());
    // Made private from the first instant; an existing one is used only if it is ours already.
    if (::mkdir(QFile::encodeName(repli).constData(), S_IRWXU) != 0 && errno != EEXIST)
        raison = QStringLiteral("impossible de créer le dossier %1").arg(repli);
    else if (dossierPrive(repli, &raison))
        return repli;
    if (erreur)
        *erreur = raison;
    return std::nullopt;
}

JustOne::Resultat JustOne::premiereInstance() {
    const std::optional<QString> dossier = dossierExecution(&m_erreur);
    if (!dossier)
        return Resultat::Refus;
    const QString base = *dossier + u'/' + m_nom;
    m_verrou = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    m_verrou->setStaleLockTime(0); // only a dead owner makes the lock stale, never its age
    if (!m_verrou->tryLock(0)) {
        QLocalSocket s;
        s.connectToServer(base + QStringLiteral(".sock"));
        if (s.waitForConnected(1000)) {
            s.write("premier-plan\n");
            s.waitForBytesWritten(1000);
            s.disconnectFromServer();
        }
        return Resultat::Autre;
    }
    m_serveur = new QLocalServer(this);
    m_serveur->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(base + QStringLiteral(".sock"));
    m_serveur->listen(base + QStringLiteral(".sock"));
    connect(m_serveur, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_serveur->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            if (!memeUtilisateur(s)) {
                s->abort();
                continue;
            }
            connect(s, &QLocalSocket::readyRead, this, [this, s] { servir(s); });
        }
    });
    return Resultat::Premiere;
}

void JustOne::servir(QLocalSocket* s) {
    while (s->canReadLine()) {
        QByteArray ligne = s->readLine();
        while (ligne.endsWith('\n') || ligne.endsWith('\r'))
            ligne.chop(1);
        if (ligne == "premier-plan") {
            s->write("ok\n");
            emit premierPlanDemande();
        } else if (m_repondeur) {
            s->write(m_repondeur(ligne));
        } else {
            // Only the start is still under way: the event loop runs all the same.
            s->write(ligne == "ping" ? "ok\n" : "erreur\tdémarrage en cours\n");
        }
    }
    if (s->bytesAvailable() > kLigneMax)
        s->abort();
}
