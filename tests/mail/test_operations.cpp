#include "mail/OperationsPop.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A mailbox served the POP3 way: DELE marks, QUIT commits, UIDL optional.
class Boite final : public QObject {
public:
    struct Message {
        QByteArray uid, texte;
    };
    explicit Boite(QList<Message> messages) : messages(std::move(messages)) {
        EXPECT_TRUE(m_serveur.listen(QHostAddress::LocalHost));
        connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* c = m_serveur.nextPendingConnection();
            marques.clear();
            c->write("+OK\r\n");
            connect(c, &QTcpSocket::readyRead, this, [this, c] {
                while (c->canReadLine()) {
                    const QByteArray l = c->readLine().trimmed();
                    recues << l;
                    if (l == "QUIT" && muetAuQuit)
                        return;
                    c->write(repondre(l));
                    if (l == "QUIT")
                        c->disconnectFromHost();
                }
            });
        });
    }
    quint16 port() const { return m_serveur.serverPort(); }

    QList<Message> messages;
    QList<QByteArray> recues;
    QSet<int> marques;
    bool avecUidl = true;
    bool refuserDele = false;
    bool muetAuQuit = false; // QUIT is never answered

private:
    QByteArray repondre(const QByteArray& l) {
        const QList<QByteArray> c = l.split(' ');
        const int n = c.value(1).toInt();
        const bool existe = n >= 1 && n <= messages.size() && !marques.contains(n);
        if (l == "CAPA")
            return "+OK\r\nUIDL\r\nPIPELINING\r\n.\r\n";
        if (c[0] == "USER" || c[0] == "PASS")
            return "+OK\r\n";
        if (l == "STAT") {
            qint64 total = 0;
            for (const Message& m : std::as_const(messages))
                total += m.texte.size();
            return "+OK " + QByteArray::number(messages.size()) + ' ' + QByteArray::number(total) + "\r\n";
        }
        if (l == "UIDL") {
            if (!avecUidl)
                return "-ERR non\r\n";
            QByteArray r = "+OK\r\n";
            for (int i = 0; i < messages.size(); ++i)
                r += QByteArray::number(i + 1) + ' ' + messages[i].uid + "\r\n";
            return r + ".\r\n";
        }
        if (c[0] == "LIST" && existe)
            return "+OK " + QByteArray::number(n) + ' ' + QByteArray::number(messages[n - 1].texte.size()) +
                   "\r\n";
        if (c[0] == "TOP" && existe)
            return "+OK\r\n" + messages[n - 1].texte.left(messages[n - 1].texte.indexOf("\r\n\r\n") + 4) +
                   ".\r\n";
        if (c[0] == "RETR" && existe)
            return "+OK\r\n" + messages[n - 1].texte + ".\r\n";
        if (c[0] == "DELE" && existe && !refuserDele) {
            marques << n;
            return "+OK\r\n";
        }
        if (l == "QUIT") {
            QList<int> ordre = marques.values();
            std::sort(ordre.rbegin(), ordre.rend());
            for (int i : ordre)
                messages.removeAt(i - 1);
            return "+OK\r\n";
        }
        return "-ERR\r\n";
    }

    QTcpServer m_serveur;
};

Boite::Message mail(const char* uid, const QByteArray& entete, qsizetype taille) {
    QByteArray t = entete + "\r\n\r\n";
    t += QByteArray(std::max<qsizetype>(0, taille - t.size() - 2), 'x') + "\r\n";
    return {uid, t};
}

EnteteMessage ligne(qint64 numero, const QByteArray& uid) {
    EnteteMessage e;
    e.numero = numero;
    e.uid = uid;
    return e;
}

ComptePop compte(const Boite& b) {
    return {"127.0.0.1", b.port(), "moi", "pw", {}};
}

QList<QByteArray> dele(const Boite& b) {
    QList<QByteArray> r;
    for (const QByteArray& l : b.recues)
        if (l.startsWith("DELE") || l == "QUIT")
            r << l;
    return r;
}

struct OperationsTest : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST_F(OperationsTest, SizeTextsFollowTheirThresholds) {
    const std::pair<qint64, const char*> cas[] = {
        {-1, "-1 octets"}, {0, "0 octets"},         {1024, "1024 octets"}, {1025, "1,00 Ko"},
        {1536, "1,50 Ko"}, {1048576, "1024,00 Ko"}, {1048577, "1,00 Mo"},  {2097152, "2,00 Mo"},
    };
    for (const auto& [octets, texte] : cas)
        EXPECT_EQ(TexteTaille(octets), QString::fromUtf8(texte)) << octets;
    EXPECT_EQ(TexteDate(std::nullopt), "");
}

TEST_F(OperationsTest, ACheckCountsAndListsEveryMessage) {
    Boite b({mail("a",
                  "From: =?UTF-8?Q?L=C3=A9a?= <lea@example.org>\r\nSubject: un\r\n"
                  "Date: Mon, 7 Dec 2026 09:30:00 +0000",
                  1024),
             mail("b", "From: bob@example.org\r\nSubject: deux", 1025),
             mail("c", "From:   <c@example.org>\r\nSubject: trois", 2097152)});
    TVerificationPop v(compte(b));
    std::optional<std::pair<qint64, QList<EnteteMessage>>> r;
    QObject::connect(&v, &TVerificationPop::verifiee, [&](qint64 n, const QList<EnteteMessage>& e) {
        r = {n, e};
    });
    v.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return r.has_value(); }, 5000));
    EXPECT_EQ(r->first, 3);
    ASSERT_EQ(r->second.size(), 3);
    const EnteteMessage& a = r->second[0];
    EXPECT_EQ(a.numero, 1);
    EXPECT_EQ(a.uid, "a");
    EXPECT_EQ(a.expediteur, "Léa");
    EXPECT_EQ(a.sujet, "un");
    EXPECT_EQ(a.taille, "1024 octets");
    EXPECT_EQ(a.date, TexteDate(QDateTime(QDate(2026, 12, 7), QTime(9, 30), Qt::UTC).toLocalTime()));
    EXPECT_FALSE(a.date.isEmpty());
    EXPECT_EQ(r->second[1].expediteur, "bob@example.org");
    EXPECT_EQ(r->second[1].taille, "1,00 Ko");
    EXPECT_EQ(r->second[1].date, "");                    // no date
    EXPECT_EQ(r->second[2].expediteur, "c@example.org"); // a blank name shows the address
    EXPECT_EQ(r->second[2].taille, "2,00 Mo");
    EXPECT_EQ(b.recues.last(), "QUIT");
}

TEST_F(OperationsTest, DeletionFollowsTheIdsWhenAnotherProgramShiftedTheNumbers) {
    Boite b({mail("a", "Subject: 1", 10), mail("b", "Subject: 2", 10), mail("c", "Subject: 3", 10),
             mail("d", "Subject: 4", 10), mail("e", "Subject: 5", 10)});
    const QList<EnteteMessage> choisis{ligne(3, "c"), ligne(5, "e"), ligne(2, "parti")};
    b.messages.removeFirst(); // another mail program took message 1 meanwhile: c is 2, e is 4
    TSuppressionPop s(compte(b), choisis);
    std::optional<QList<EnteteMessage>> faits;
    QObject::connect(&s, &TSuppressionPop::supprimes, [&](const QList<EnteteMessage>& e) { faits = e; });
    s.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return faits.has_value(); }, 5000));
    EXPECT_EQ(dele(b), (QList<QByteArray>{"DELE 4", "DELE 2", "QUIT"}));
    EXPECT_EQ(faits->size(), 2); // the one that had gone is skipped
    QList<QByteArray> restent;
    for (const auto& m : b.messages)
        restent << m.uid;
    EXPECT_EQ(restent, (QList<QByteArray>{"b", "d"}));
}

TEST_F(OperationsTest, WithoutIdsTheNumbersGoHighestFirstAndARefusalDeletesNothing) {
    Boite b({mail("a", "S: 1", 10), mail("b", "S: 2", 10), mail("c", "S: 3", 10), mail("d", "S: 4", 10),
             mail("e", "S: 5", 10)});
    b.avecUidl = false;
    {
        TSuppressionPop s(compte(b), {ligne(3, {}), ligne(5, {})});
        bool fini = false;
        QObject::connect(&s, &TSuppressionPop::supprimes, [&] { fini = true; });
        s.lancer();
        ASSERT_TRUE(testsupport::tourner([&] { return fini; }, 5000));
        EXPECT_EQ(dele(b), (QList<QByteArray>{"DELE 5", "DELE 3", "QUIT"}));
        EXPECT_EQ(b.messages.size(), 3);
    }
    b.recues.clear();
    b.refuserDele = true;
    TSuppressionPop s(compte(b), {ligne(1, {}), ligne(2, {})});
    QString echec;
    QObject::connect(&s, &TSuppressionPop::echec, [&](const QString& m) { echec = m; });
    s.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return !echec.isEmpty(); }, 5000));
    EXPECT_TRUE(echec.contains("rien n'a été supprimé")) << echec.toStdString();
    EXPECT_FALSE(b.recues.contains("QUIT"));
    EXPECT_EQ(b.messages.size(), 3);
}

TEST_F(OperationsTest, ReadingFindsTheMessageByItsIdOrSaysItHasGone) {
    Boite b({mail("a", "Subject: premier", 40), mail("b", "Subject: second", 40)});
    b.messages.removeFirst();
    TLecturePop l(compte(b), ligne(2, "b"));
    std::optional<QByteArray> brut;
    QObject::connect(&l, &TLecturePop::lu, [&](const QByteArray& t) { brut = t; });
    l.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return brut.has_value(); }, 5000));
    EXPECT_TRUE(brut->startsWith("Subject: second"));
    EXPECT_TRUE(b.recues.contains("RETR 1"));

    TLecturePop parti(compte(b), ligne(1, "a"));
    QString echec;
    QObject::connect(&parti, &TLecturePop::echec, [&](const QString& m) { echec = m; });
    parti.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return !echec.isEmpty(); }, 5000));
    EXPECT_EQ(echec, "Ce message n'est plus sur le serveur.");
}

TEST_F(OperationsTest, AGoodbyeThatFailsKeepsAReadMessageButNotADeletion) {
    Boite b({mail("a", "Subject: premier", 40), mail("b", "Subject: second", 40)});
    b.muetAuQuit = true;
    TLecturePop l(compte(b), ligne(1, "a"));
    l.session().definirDelais(5000, 200);
    std::optional<QByteArray> brut;
    QString auRevoir;
    QObject::connect(&l, &TLecturePop::lu, [&](const QByteArray& t) { brut = t; });
    QObject::connect(&l, &TLecturePop::deconnexionRatee, [&](const QString& m) { auRevoir = m; });
    l.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return brut.has_value(); }, 5000));
    EXPECT_TRUE(brut->startsWith("Subject: premier"));
    EXPECT_FALSE(auRevoir.isEmpty());

    // Only QUIT makes a deletion final: without its answer nothing is said to be deleted.
    TSuppressionPop s(compte(b), {ligne(2, "b")});
    s.session().definirDelais(5000, 200);
    QString echec;
    bool supprimes = false;
    QObject::connect(&s, &TSuppressionPop::echec, [&](const QString& m) { echec = m; });
    QObject::connect(&s, &TSuppressionPop::supprimes, [&] { supprimes = true; });
    s.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return !echec.isEmpty() || supprimes; }, 5000));
    EXPECT_FALSE(supprimes);
}
