#include "mail/ClientPop.h"
#include "mail/ReponsesPop.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A POP3 server of the test's own, for the faults a real one does not make: it greets, then
// answers each command line with what the script gives (nothing: it stays silent).
class ServeurScripte final : public QObject {
public:
    using Script = std::function<QByteArray(const QByteArray& commande)>;
    explicit ServeurScripte(Script script, QByteArray accueil = "+OK prêt\r\n")
        : m_script(std::move(script)), m_accueil(std::move(accueil)) {
        EXPECT_TRUE(m_serveur.listen(QHostAddress::LocalHost));
        connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
            m_client = m_serveur.nextPendingConnection();
            m_client->write(m_accueil);
            connect(m_client, &QTcpSocket::readyRead, this, [this] {
                m_tampon += m_client->readAll();
                qsizetype fin;
                while ((fin = m_tampon.indexOf("\r\n")) >= 0) {
                    const QByteArray ligne = m_tampon.left(fin);
                    m_tampon.remove(0, fin + 2);
                    recues << ligne;
                    // A reply ending with "<fermer>" is written up to there, then the line drops.
                    QByteArray reponse = m_script(ligne);
                    const bool fermer = reponse.endsWith("<fermer>");
                    if (fermer)
                        reponse.chop(8);
                    m_client->write(reponse);
                    if (fermer) {
                        m_client->flush();
                        m_client->close();
                    }
                }
            });
        });
    }
    quint16 port() const { return m_serveur.serverPort(); }
    QList<QByteArray> recues;

private:
    QTcpServer m_serveur;
    QTcpSocket* m_client = nullptr;
    QByteArray m_tampon;
    Script m_script;
    QByteArray m_accueil;
};

// A well-behaved server: one box of two messages.
QByteArray ordinaire(const QByteArray& c, bool pipeline = false) {
    if (c == "CAPA")
        return pipeline ? "+OK\r\nUSER\r\nUIDL\r\nPIPELINING\r\n.\r\n" : "+OK\r\nUSER\r\nUIDL\r\n.\r\n";
    if (c == "USER moi")
        return "+OK\r\n";
    if (c == "PASS secret")
        return "+OK connecté\r\n";
    if (c.startsWith("PASS"))
        return "-ERR [AUTH] mauvais mot de passe\r\n";
    if (c == "STAT")
        return "+OK 2 3100\r\n";
    if (c == "LIST 1")
        return "+OK 1 1025\r\n";
    if (c == "TOP 1 0")
        return "+OK\r\nSubject: essai\r\n..ligne qui commence par un point\r\n\r\n.\r\n";
    if (c == "UIDL")
        return "+OK\r\n1 abc\r\n2 d\x01"
               "f\r\n3 ghi\r\n.\r\n";
    if (c == "QUIT")
        return "+OK au revoir\r\n";
    return "-ERR inconnu\r\n";
}

struct Resultat {
    bool ouverte = false, terminee = false;
    QString echec;
};

// Runs a session: open, then the commands, then QUIT; until it ends or fails.
Resultat derouler(TSessionPop& s, const std::function<void()>& apresOuverture = {}) {
    Resultat r;
    QObject::connect(&s, &TSessionPop::ouverte, [&] {
        r.ouverte = true;
        if (apresOuverture)
            apresOuverture();
        s.quitter();
    });
    QObject::connect(&s, &TSessionPop::echec, [&](const QString& m) { r.echec = m; });
    QObject::connect(&s, &TSessionPop::terminee, [&] { r.terminee = true; });
    s.ouvrir();
    EXPECT_TRUE(testsupport::tourner([&] { return r.terminee || !r.echec.isEmpty(); }, 5000));
    return r;
}

ComptePop compte(quint16 port, QString passe = "secret") {
    return {"127.0.0.1", port, "moi", std::move(passe), {}};
}

} // namespace

TEST(ReponsesPop, StatusLinesBlocksDotStuffingAndSplitArrivals) {
    TLecteurReponsesPop l;
    l.attendre(false);
    l.attendre(true);
    l.attendre(true);
    const QByteArray flux = "+OK 2 320\r\n+OK\r\n..a\r\nb\n.\r\n-ERR pas de message\r\n";
    // Byte by byte, as a slow link gives it.
    for (char c : flux)
        ASSERT_TRUE(l.ajouter(QByteArrayView(&c, 1)));
    auto a = l.suivante(), b = l.suivante(), c = l.suivante();
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->ok);
    EXPECT_EQ(DeuxNombres(a->statut), (std::pair<qint64, qint64>{2, 320}));
    EXPECT_EQ(b->donnees, ".a\r\nb\r\n");
    EXPECT_FALSE(c->ok); // -ERR has no block even for a command that would
    EXPECT_EQ(c->statut, "pas de message");
    EXPECT_FALSE(l.suivante());
    EXPECT_EQ(l.enAttente(), 0);
}

TEST(ReponsesPop, BrokenServersAreRefusedWithAReason) {
    const struct {
        const char* cas;
        QByteArray flux;
        bool bloc;
    } cas[] = {
        {"status line too long", "+OK " + QByteArray(5000, 'x'), false},
        {"block line too long", "+OK\r\n" + QByteArray(TLecteurReponsesPop::kLigneDonneesMax + 10, 'y'),
         true},
        {"not a status", "HELLO\r\n", false},
        {"+OKAY is not +OK", "+OKAY\r\n", false},
        {"reply nobody asked for", "+OK\r\n+OK\r\n", false},
    };
    for (const auto& c : cas) {
        TLecteurReponsesPop l;
        l.attendre(c.bloc);
        EXPECT_FALSE(l.ajouter(c.flux)) << c.cas;
        EXPECT_FALSE(l.erreur().isEmpty()) << c.cas;
        EXPECT_FALSE(l.ajouter("+OK\r\n")) << c.cas; // stays broken
    }
    EXPECT_EQ(DeuxNombres("3"), std::nullopt);
    EXPECT_EQ(DeuxNombres("a 3"), std::nullopt);
    EXPECT_EQ(DeuxNombres("99999999999999999999 1"), std::nullopt);
    const auto uidl = LireUidl("1 abc\r\n2 d\x01"
                               "f\r\nx y\r\n3 " +
                               QByteArray(71, 'z') + "\r\n4 ok\r\n");
    EXPECT_EQ(uidl, (QList<std::pair<qint64, QByteArray>>{{1, "abc"}, {4, "ok"}}));
}

TEST(SessionPop, LogsOnRunsCommandsInOrderAndQuits) {
    ServeurScripte serveur([](const QByteArray& c) { return ordinaire(c); });
    TSessionPop s(compte(serveur.port()));
    QList<QByteArray> vus;
    const Resultat r = derouler(s, [&] {
        s.commande("STAT", false, [&](const ReponsePop& p) { vus << "STAT " + p.statut; });
        s.commande("LIST 1", false, [&](const ReponsePop& p) { vus << "LIST " + p.statut; });
        s.commande("TOP 1 0", true, [&](const ReponsePop& p) { vus << p.donnees; });
        s.commande("RETR 9", true, [&](const ReponsePop& p) { vus << (p.ok ? "?" : "-ERR " + p.statut); });
    });
    EXPECT_TRUE(r.ouverte);
    EXPECT_TRUE(r.terminee);
    EXPECT_TRUE(r.echec.isEmpty()) << r.echec.toStdString();
    EXPECT_EQ(vus, (QList<QByteArray>{"STAT 2 3100", "LIST 1 1025",
                                      "Subject: essai\r\n.ligne qui commence par un point\r\n\r\n",
                                      "-ERR inconnu"}));
    EXPECT_EQ(serveur.recues, (QList<QByteArray>{"CAPA", "USER moi", "PASS secret", "STAT", "LIST 1",
                                                 "TOP 1 0", "RETR 9", "QUIT"}));
    EXPECT_FALSE(s.pipeline());
    EXPECT_FALSE(s.chiffree());
}

TEST(SessionPop, PipeliningSendsTheCommandsTogether) {
    QList<int> recuesAvantLaPremiereReponse;
    ServeurScripte* serveur = nullptr;
    ServeurScripte local([&](const QByteArray& c) { return ordinaire(c, true); });
    serveur = &local;
    TSessionPop s(compte(local.port()));
    int reponses = 0;
    const Resultat r = derouler(s, [&] {
        for (int i = 1; i <= 3; ++i)
            s.commande("LIST 1", false, [&](const ReponsePop&) {
                if (reponses++ == 0)
                    recuesAvantLaPremiereReponse << int(serveur->recues.size());
            });
    });
    EXPECT_TRUE(r.terminee);
    EXPECT_TRUE(s.pipeline());
    EXPECT_EQ(reponses, 3);
    // The three LIST and the QUIT were all on the way before the first answer came back.
    ASSERT_EQ(recuesAvantLaPremiereReponse.size(), 1);
    EXPECT_GE(recuesAvantLaPremiereReponse[0], 6);
}

TEST(SessionPop, EveryFailureEndsTheSessionWithAReason) {
    const struct {
        const char* cas;
        ServeurScripte::Script script;
        QString passe;
        const char* attendu;
    } cas[] = {
        {"wrong password", [](const QByteArray& c) { return ordinaire(c); }, "faux",
         "identification refusée"},
        {"silent server", [](const QByteArray&) { return QByteArray(); }, "secret", "délai dépassé"},
        {"cut in the middle",
         [](const QByteArray& c) {
             return c == "CAPA" ? QByteArray("+OK\r\nUSER\r\n") + "<fermer>" : ordinaire(c);
         },
         "secret", "fermé"},
        {"over-long line",
         [](const QByteArray& c) { return c == "CAPA" ? "+OK " + QByteArray(9000, 'x') : ordinaire(c); },
         "secret", "trop longue"},
        {"STLS offered, then refused",
         [](const QByteArray& c) {
             if (c == "CAPA")
                 return QByteArray("+OK\r\nSTLS\r\n.\r\n");
             if (c == "STLS")
                 return QByteArray("-ERR pas aujourd'hui\r\n");
             return ordinaire(c);
         },
         "secret", "STLS"},
    };
    for (const auto& c : cas) {
        ServeurScripte serveur(c.script);
        TSessionPop s(compte(serveur.port(), c.passe));
        s.definirDelais(2000, 300);
        const Resultat r = derouler(s);
        EXPECT_FALSE(r.ouverte) << c.cas;
        EXPECT_TRUE(r.echec.contains(QString::fromUtf8(c.attendu))) << c.cas << ": " << r.echec.toStdString();
        if (QByteArray(c.cas).startsWith("STLS")) {
            EXPECT_FALSE(serveur.recues.contains("USER moi")); // no log-on in clear
        }
    }
}

TEST(SessionPop, AClosedPortAndAPasswordWithALineBreakFailWithoutSendingIt) {
    quint16 ferme;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        ferme = s.serverPort();
    }
    TSessionPop refusee(compte(ferme));
    EXPECT_FALSE(derouler(refusee).echec.isEmpty());

    ServeurScripte serveur([](const QByteArray& c) { return ordinaire(c); });
    for (const char* passe : {"sec\r\nDELE 1", "sec\nret", "a\0b"}) {
        serveur.recues.clear();
        TSessionPop s(compte(serveur.port(), QString::fromUtf8(passe, passe[0] == 'a' ? 3 : -1)));
        const Resultat r = derouler(s);
        EXPECT_TRUE(r.echec.contains("rien n'est envoyé")) << r.echec.toStdString();
        for (const QByteArray& l : std::as_const(serveur.recues))
            EXPECT_FALSE(l.startsWith("USER") || l.startsWith("PASS") || l.startsWith("DELE"))
                << l.constData();
    }
}

TEST(SessionPop, AServerThatClosesRightAfterQuitEndsTheSessionWell) {
    ServeurScripte serveur(
        [](const QByteArray& c) { return c == "QUIT" ? QByteArray("<fermer>") : ordinaire(c); });
    TSessionPop s(compte(serveur.port()));
    s.definirDelais(2000, 2000);
    const Resultat r = derouler(s);
    EXPECT_TRUE(r.terminee);
    EXPECT_TRUE(r.echec.isEmpty()) << r.echec.toStdString();
}
