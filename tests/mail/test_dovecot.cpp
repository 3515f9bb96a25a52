// The mailbox operations against a real Dovecot on the loopback: STLS, POP3S, log-on refusals,
// a check, a reading with an attachment and a deletion.
#include "core/Cp1252.h"
#include "core/Reglages.h"
#include "core/o_Fonctions.h"
#include "mail/Messagerie.h"
#include "mail/Mime.h"
#include "mail/OperationsPop.h"
#include "tests/mail/DovecotEssai.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <gtest/gtest.h>

namespace {

struct DovecotTest : ::testing::Test {
    void SetUp() override {
        if (const QString pourquoi = DovecotEssai::indisponible(); !pourquoi.isEmpty())
            GTEST_SKIP() << pourquoi.toStdString();
        serveur = std::make_unique<DovecotEssai>();
        ASSERT_TRUE(serveur->demarrerAvecBoiteDAlice()) << serveur->journal().toStdString();
    }
    ComptePop compte(quint16 port, const QString& passe = "secret") {
        return {"127.0.0.1", port, "alice", passe, port == serveur->portSsl};
    }
    // The test authority trusted, as the system's would be.
    template <class Op> void confiance(Op& op) {
        op.session().ajouterAutorites(QSslCertificate::fromPath(serveur->autorite()));
    }
    std::unique_ptr<DovecotEssai> serveur;
};

} // namespace

TEST_F(DovecotTest, ACheckOverStlsListsTheBoxThenTwoRowsAreDeleted) {
    TVerificationPop v(compte(serveur->port));
    confiance(v);
    std::optional<QList<EnteteMessage>> lignes;
    qint64 nombre = -1;
    QObject::connect(&v, &TVerificationPop::verifiee, [&](qint64 n, const QList<EnteteMessage>& e) {
        nombre = n;
        lignes = e;
    });
    QString echec;
    QObject::connect(&v, &TVerificationPop::echec, [&](const QString& m) { echec = m; });
    v.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return lignes.has_value() || !echec.isEmpty(); }))
        << serveur->journal().toStdString();
    ASSERT_TRUE(echec.isEmpty()) << echec.toStdString();
    EXPECT_TRUE(v.session().chiffree()); // the plain port offered STLS
    EXPECT_TRUE(v.session().pipeline());
    EXPECT_EQ(nombre, 3);
    ASSERT_EQ(lignes->size(), 3);
    EXPECT_EQ((*lignes)[0].expediteur, "Bob");
    EXPECT_EQ((*lignes)[1].sujet, "essai 2");
    EXPECT_FALSE((*lignes)[0].uid.isEmpty());

    TSuppressionPop s(compte(serveur->port), {(*lignes)[0], (*lignes)[2]});
    confiance(s);
    std::optional<QList<EnteteMessage>> faits;
    QObject::connect(&s, &TSuppressionPop::supprimes, [&](const QList<EnteteMessage>& e) { faits = e; });
    s.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return faits.has_value(); })) << serveur->journal().toStdString();
    EXPECT_EQ(faits->size(), 2);
    ASSERT_TRUE(testsupport::tourner([&] { return serveur->messages("alice") == 1; }));
}

TEST_F(DovecotTest, AMessageIsReadWholeWithItsAttachmentOverPop3s) {
    TLecturePop l(compte(serveur->portSsl), [] {
        EnteteMessage e;
        e.numero = 3;
        return e;
    }());
    confiance(l);
    std::optional<QByteArray> brut;
    QString echec;
    QObject::connect(&l, &TLecturePop::lu, [&](const QByteArray& b) { brut = b; });
    QObject::connect(&l, &TLecturePop::echec, [&](const QString& m) { echec = m; });
    l.lancer();
    ASSERT_TRUE(testsupport::tourner([&] { return brut.has_value() || !echec.isEmpty(); }))
        << serveur->journal().toStdString();
    ASSERT_TRUE(echec.isEmpty()) << echec.toStdString();
    EXPECT_TRUE(l.session().chiffree());
    const MessageLu m = LireMessage(*brut);
    ASSERT_EQ(m.parties.size(), 2);
    EXPECT_EQ(m.parties[0].texte, "ci-joint");
    EXPECT_EQ(m.parties[1].nomFichier, "../../donnees.bin"); // made safe only when saved
    EXPECT_EQ(m.parties[1].octets, QByteArray("\x00\x01\x02\x03\xfe\xff", 6));
}

TEST_F(DovecotTest, AnUntrustedCertificateAndAWrongPasswordAreRefused) {
    const struct {
        const char* cas;
        quint16 port;
        bool confiance;
        const char* passe;
        const char* attendu;
    } cas[] = {
        {"POP3S, unknown authority", serveur->portSsl, false, "secret",
         "connexion chiffrée avec 127.0.0.1 refusée"},
        {"STLS, unknown authority", serveur->port, false, "secret",
         "connexion chiffrée avec 127.0.0.1 refusée"},
        {"wrong password", serveur->port, true, "faux", "identification refusée"},
    };
    for (const auto& c : cas) {
        TVerificationPop v(compte(c.port, c.passe));
        if (c.confiance)
            confiance(v);
        QString echec;
        bool verifiee = false;
        QObject::connect(&v, &TVerificationPop::echec, [&](const QString& m) { echec = m; });
        QObject::connect(&v, &TVerificationPop::verifiee, [&] { verifiee = true; });
        v.lancer();
        ASSERT_TRUE(testsupport::tourner([&] { return verifiee || !echec.isEmpty(); })) << c.cas;
        EXPECT_FALSE(verifiee) << c.cas;
        EXPECT_TRUE(echec.startsWith(QString::fromUtf8(c.attendu))) << c.cas << ": " << echec.toStdString();
    }
    EXPECT_EQ(serveur->messages("alice"), 3);
}

namespace {

void compteCourant(quint16 port, const QString& passe = "secret") {
    namespace r = reglages;
    r::Edit_NomServeur.ecrire("127.0.0.1");
    r::Edit_PortServeur.ecrire(QString::number(port));
    r::Edit_NomUtilisateur.ecrire("alice");
    r::Edit_PasseUtilisateur.ecrire(cp1252::decode(Brouiller(cp1252::encode(passe), kCleMotsDePasse)));
}

} // namespace

TEST_F(DovecotTest, SessionsAskedTogetherRunOneAfterTheOtherInOrder) {
    compteCourant(serveur->port);
    TMessagerie m(testsupport::dossierMaison());
    m.ajouterAutorites(QSslCertificate::fromPath(serveur->autorite()));
    QList<bool> occupations;
    QObject::connect(&m, &TMessagerie::occupation, [&](bool o) { occupations << o; });
    QStringList ordre;
    QList<EnteteMessage> premieres;
    m.verifier([&](std::optional<qint64> n, const QList<EnteteMessage>& e) {
        ordre << QStringLiteral("verifier %1").arg(n.value_or(-1));
        premieres = e;
        // Asked while the check still ends: waits its turn.
        m.supprimer({e.value(1)}, [&](const QList<EnteteMessage>& s, const QString& erreur) {
            ordre << QStringLiteral("supprimer %1 %2").arg(s.size()).arg(erreur);
        });
        m.verifier([&](std::optional<qint64> n2, const QList<EnteteMessage>&) {
            ordre << QStringLiteral("verifier %1").arg(n2.value_or(-1));
        });
    });
    std::optional<MessageLu> lu;
    ASSERT_TRUE(testsupport::tourner([&] { return ordre.size() == 3; })) << ordre.join(", ").toStdString();
    m.lire(premieres.value(2), [&](std::optional<MessageLu> message, const QString&) { lu = message; });
    ASSERT_TRUE(testsupport::tourner([&] { return lu.has_value(); }));
    EXPECT_EQ(ordre, QStringList({"verifier 3", "supprimer 1 ", "verifier 2"}));
    EXPECT_EQ(lu->sujet, "pj");
    EXPECT_TRUE(testsupport::tourner([&] { return !m.occupee(); }));
    EXPECT_EQ(occupations.first(), true);
    EXPECT_EQ(occupations.last(), false);
}

TEST_F(DovecotTest, AServerOutOfReachOrNoAccountIsLoggedAndGivesNothing) {
    const QString journal = testsupport::dossierMaison() + "/Anomalies.log";
    QFile::remove(journal);
    TMessagerie m(testsupport::dossierMaison());
    compteCourant(serveur->port, "faux");
    std::optional<std::optional<qint64>> resultat;
    m.verifier([&](std::optional<qint64> n, const QList<EnteteMessage>&) { resultat = n; });
    ASSERT_TRUE(testsupport::tourner([&] { return resultat.has_value(); }));
    EXPECT_FALSE(resultat->has_value());
    reglages::Edit_NomServeur.ecrire("  ");
    resultat.reset();
    m.verifier([&](std::optional<qint64> n, const QList<EnteteMessage>&) { resultat = n; });
    ASSERT_TRUE(testsupport::tourner([&] { return resultat.has_value(); }));
    EXPECT_FALSE(resultat->has_value());
    const QString texte = QString::fromLatin1(testsupport::lireFichier(journal));
    EXPECT_EQ(texte.count("Messagerie POP"), 2) << texte.toStdString();
    EXPECT_EQ(texte.count("POP.Connect"), 2);
}
