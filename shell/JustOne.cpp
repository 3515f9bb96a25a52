#include "shell/JustOne.h"

#include "core/Execution.h"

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

JustOne::Resultat JustOne::premiereInstance() {
    const std::optional<QString> dossier = DossierExecution(&m_erreur);
    if (!dossier)
        return Resultat::Refus;
    const QString base = *dossier + u'/' + m_nom;
    m_verrou = std::make_unique<QLockFile>(FichierVerrou(*dossier, m_nom));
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
