#include "messaging/Transport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A real server on a free loopback port, and what it received.
struct TransportTest : ::testing::Test {
    TServeurMessages serveur{0, QHostAddress::LocalHost};
    QList<QByteArray> recues;
    QStringList abandons;

    void SetUp() override {
        ASSERT_TRUE(serveur.activer(nullptr));
        QObject::connect(&serveur, &TServeurMessages::trameRecue,
                         [this](const QByteArray& o, const QString& source) {
                             EXPECT_EQ(source, "127.0.0.1");
                             recues << o;
                         });
        QObject::connect(&serveur, &TServeurMessages::connexionAbandonnee,
                         [this](const QString& r) { abandons << r; });
    }
    bool attendre(const std::function<bool()>& condition, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    std::unique_ptr<QTcpSocket> client() {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, serveur.port());
        EXPECT_TRUE(s->waitForConnected(2000));
        return s;
    }
};

} // namespace

TEST_F(TransportTest, EachConnectionGivesOneWholeMessageWhenItsSenderCloses) {
    auto a = client();
    auto b = client();
    const QByteArray gros(1 << 20, 'x'); // larger than any one network read
    a->write(gros.left(1000));
    b->write("court");
    ASSERT_TRUE(attendre([&] { return serveur.connexionsOuvertes() == 2; }));
    a->write(gros.mid(1000));
    a->flush();
    b->disconnectFromHost();
    ASSERT_TRUE(attendre([&] { return recues.size() == 1; }));
    EXPECT_EQ(recues[0], "court");
    a->disconnectFromHost();
    ASSERT_TRUE(attendre([&] { return recues.size() == 2; }));
    EXPECT_EQ(recues[1], gros);
    EXPECT_EQ(serveur.connexionsOuvertes(), 0);
}

TEST_F(TransportTest, ASilentConnectionIsDroppedAndAnOversizedOneRefused) {
    serveur.definirSilenceMax(200);
    auto muet = client();
    muet->write("début");
    ASSERT_TRUE(attendre([&] { return abandons.size() == 1; }));
    EXPECT_TRUE(abandons[0].contains("muette"));

    serveur.definirSilenceMax(60'000);
    auto gros = client();
    const QByteArray bloc(1 << 20, 'y');
    for (int i = 0; i <= 16 && gros->state() == QAbstractSocket::ConnectedState; ++i) {
        gros->write(bloc);
        attendre(
            [&] { return gros->bytesToWrite() == 0 || gros->state() != QAbstractSocket::ConnectedState; });
    }
    ASSERT_TRUE(attendre([&] { return abandons.size() == 2; }));
    EXPECT_TRUE(abandons[1].contains("refusé"));
    EXPECT_TRUE(recues.isEmpty()) << "nothing of either is kept";
    EXPECT_EQ(serveur.connexionsOuvertes(), 0);
}

TEST_F(TransportTest, SendingConnectsByNameOrByTheRecordedAddress) {
    TEnvoiMessage envoi(serveur.port());
    QString erreur;
    EXPECT_EQ(envoi.envoyer("localhost", "", "par le nom", &erreur), TEnvoiMessage::Resultat::Envoye);
    // A name the resolver does not know: the address the presence table recorded.
    EXPECT_EQ(envoi.envoyer("machine-inconnue.invalid", "127.0.0.1", "par l'adresse", &erreur),
              TEnvoiMessage::Resultat::Envoye);
    ASSERT_TRUE(attendre([&] { return recues.size() == 2; }));
    EXPECT_EQ(recues, (QList<QByteArray>{"par le nom", "par l'adresse"}));

    EXPECT_EQ(envoi.envoyer("machine-inconnue.invalid", "", "x", &erreur),
              TEnvoiMessage::Resultat::Injoignable);
    EXPECT_FALSE(erreur.isEmpty());
    serveur.desactiver();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(envoi.envoyer("127.0.0.1", "", "x", &erreur), TEnvoiMessage::Resultat::Injoignable);
    EXPECT_LT(t.elapsed(), 5000) << "a refused connection ends at once";
}

TEST_F(TransportTest, AStoppedServerKeepsNothingOfTheConnectionsStillOpen) {
    auto a = client();
    a->write("à moitié");
    ASSERT_TRUE(attendre([&] { return serveur.connexionsOuvertes() == 1; }));
    QCoreApplication::processEvents();
    serveur.desactiver();
    EXPECT_FALSE(serveur.actif());
    attendre([&] { return a->state() == QAbstractSocket::UnconnectedState; }, 1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recues.isEmpty());
}
