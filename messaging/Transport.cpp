#include "messaging/Transport.h"

#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

TServeurMessages::TServeurMessages(quint16 port, QHostAddress liaison, QObject* parent)
    : QObject(parent), m_port(port), m_liaison(std::move(liaison)) {
    connect(&m_serveur, &QTcpServer::newConnection, this, &TServeurMessages::accepter);
}

TServeurMessages::~TServeurMessages() = default;

bool TServeurMessages::activer(QString* erreur) {
    if (!m_serveur.listen(m_liaison, m_port)) {
        if (erreur)
            *erreur = m_serveur.errorString();
        return false;
    }
    m_port = m_serveur.serverPort();
    return true;
}

QString TServeurMessages::desactiver() {
    m_arret = true;
    m_serveur.close();
    // Connections still open belong to the server: they go with it, their halves unstored.
    for (QTcpSocket* s : findChildren<QTcpSocket*>())
        s->abort();
    return m_serveur.isListening() ? m_serveur.errorString() : QString();
}

namespace {

// One incoming connection: its bytes so far and its silence timer, owned by the socket.
class TReception final : public QObject {
public:
    TReception(QTcpSocket* s, int silenceMax) : QObject(s), socket(s), silenceMax(silenceMax) {
        silence.setSingleShot(true);
        silence.start(silenceMax);
    }
    QTcpSocket* socket;
    int silenceMax;
    QByteArray octets;
    QTimer silence;
    bool abandonnee = false;
};

} // namespace

void TServeurMessages::accepter() {
    while (QTcpSocket* s = m_serveur.nextPendingConnection()) {
        s->setParent(this);
        ++m_ouvertes;
        auto* r = new TReception(s, m_silenceMax); // owned by the socket
        const QString source = QHostAddress(s->peerAddress().toIPv4Address()).toString();
        auto abandonner = [this, r](const QString& raison) {
            r->abandonnee = true;
            r->socket->abort();
            emit connexionAbandonnee(raison);
        };
        connect(&r->silence, &QTimer::timeout, r,
                [=] { abandonner(QStringLiteral("connexion de %1 restée muette, abandonnée").arg(source)); });
        connect(s, &QTcpSocket::readyRead, r, [=] {
            r->silence.start(r->silenceMax);
            if (r->octets.size() + s->bytesAvailable() > kTailleMax) {
                abandonner(
                    QStringLiteral("message de %1 refusé : plus de %2 octets").arg(source).arg(kTailleMax));
                return;
            }
            r->octets.append(s->readAll());
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s, r, source] {
            --m_ouvertes;
            r->silence.stop();
            s->deleteLater();
            // What arrived with the close is part of the message.
            if (m_arret || r->abandonnee || r->octets.size() + s->bytesAvailable() > kTailleMax)
                return;
            r->octets.append(s->readAll());
            emit trameRecue(r->octets, source);
        });
    }
}

TEnvoiMessage::Resultat TEnvoiMessage::envoyer(const QString& machine, const QString& repli,
                                               const QByteArray& octets, QString* erreur) {
    QTcpSocket s;
    QEventLoop boucle;
    QTimer delai;
    delai.setSingleShot(true);
    bool expire = false;
    QObject::connect(&delai, &QTimer::timeout, &boucle, [&] {
        expire = true;
        boucle.quit();
    });
    QObject::connect(&s, &QTcpSocket::errorOccurred, &boucle, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::disconnected, &boucle, &QEventLoop::quit);

    // Each wait runs the event loop once: every way out of it (connected, written, failed, out
    // of time, or the program quitting) ends the wait.
    auto attendre = [&](int ms) {
        expire = false;
        delai.start(ms);
        boucle.exec();
        delai.stop();
    };
    auto connecter = [&](const QString& hote) {
        s.abort();
        const auto connexion = QObject::connect(&s, &QTcpSocket::connected, &boucle, &QEventLoop::quit);
        s.connectToHost(hote, m_port);
        if (s.state() != QAbstractSocket::UnconnectedState && s.state() != QAbstractSocket::ConnectedState)
            attendre(kDelaiConnexionMs);
        QObject::disconnect(connexion);
        return s.state() == QAbstractSocket::ConnectedState;
    };
    auto echec = [&](const QString& raison) {
        if (erreur)
            *erreur = expire ? raison : s.errorString();
        s.abort();
        return Resultat::Injoignable;
    };

    bool connecte = connecter(machine);
    if (!connecte && s.error() == QAbstractSocket::HostNotFoundError && !repli.isEmpty() && repli != machine)
        connecte = connecter(repli);
    if (!connecte)
        return echec(QStringLiteral("délai de connexion dépassé"));
    // Written whole before the close: the receiver takes the close as the end of the message.
    QObject::connect(&s, &QTcpSocket::bytesWritten, &boucle, [&] {
        if (s.bytesToWrite() == 0)
            boucle.quit();
    });
    s.write(octets);
    if (s.bytesToWrite() > 0)
        attendre(kDelaiEcritureMs);
    if (s.bytesToWrite() > 0 || s.state() != QAbstractSocket::ConnectedState)
        return echec(QStringLiteral("délai d'envoi dépassé"));
    s.disconnectFromHost();
    return Resultat::Envoye;
}
