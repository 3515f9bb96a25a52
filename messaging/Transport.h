// The message transport over TCP: the listening endpoint of port 777, which collects each
// connection's bytes until its sender closes it, and the sending of one frame to a machine.
// Everything runs on the user-interface thread; no widget here.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

class TServeurMessages final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TServeurMessages)

public:
    static constexpr quint16 kPort = 777;
    // A frame larger than this is refused: nothing of it is stored.
    static constexpr qint64 kTailleMax = 16 * 1024 * 1024;
    // A connection that sends nothing for this long is dropped.
    static constexpr int kSilenceMaxMs = 60'000;

    // The program listens on every address; tests on the loopback with port 0 (a free port,
    // read back after the bind).
    explicit TServeurMessages(quint16 port = kPort, QHostAddress liaison = QHostAddress::AnyIPv4,
                              QObject* parent = nullptr);
    ~TServeurMessages() override;

    bool activer(QString* erreur);
    bool actif() const { return m_serveur.isListening(); }
    // Stops listening and drops the connections still open; the text of a failure, or empty.
    QString desactiver();
    quint16 port() const { return m_port; }
    // Connections open at this moment.
    int connexionsOuvertes() const { return m_ouvertes; }
    // For tests: the silence after which a connection is dropped.
    void definirSilenceMax(int ms) { m_silenceMax = ms; }

signals:
    // One whole frame, as its sender closed the connection, with the sender's address.
    void trameRecue(const QByteArray& octets, const QString& source);
    // A connection given up: too large, or silent too long (a French text for the log).
    void connexionAbandonnee(const QString& raison);

private:
    void accepter();

    QTcpServer m_serveur;
    quint16 m_port;
    QHostAddress m_liaison;
    int m_silenceMax = kSilenceMaxMs;
    int m_ouvertes = 0;
    bool m_arret = false;
};

// The sending of one frame: connect to port 777 of the machine, write, close. The caller's
// event loop runs while it waits, with a time limit on each step.
class TEnvoiMessage final {
public:
    enum class Resultat { Envoye, Injoignable };
    static constexpr int kDelaiConnexionMs = 10'000;
    static constexpr int kDelaiEcritureMs = 60'000;

    // port: 777, or a test's loopback server.
    explicit TEnvoiMessage(quint16 port = TServeurMessages::kPort) : m_port(port) {}

    // The machine is looked up by name; when the name does not resolve, `repli` (the address
    // the presence table recorded, or empty) is tried. `erreur` receives the system's text.
    Resultat envoyer(const QString& machine, const QString& repli, const QByteArray& octets, QString* erreur);

private:
    quint16 m_port;
};
