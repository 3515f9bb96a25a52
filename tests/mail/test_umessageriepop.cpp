// The mailbox window offscreen against a real Dovecot: the check and its notification, reading
// a message with its attachment opened through the desktop, deleting chosen rows.
#include "core/Cp1252.h"
#include "core/Reglages.h"
#include "core/o_Fonctions.h"
#include "mail/UMessageriePop.h"
#include "tests/mail/DovecotEssai.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSslCertificate>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace r = reglages;

namespace {

struct UMessageriePopTest : ::testing::Test {
    void SetUp() override {
        if (const QString pourquoi = DovecotEssai::indisponible(); !pourquoi.isEmpty())
            GTEST_SKIP() << pourquoi.toStdString();
        serveur = std::make_unique<DovecotEssai>();
        ASSERT_TRUE(serveur->demarrerAvecBoiteDAlice()) << serveur->journal().toStdString();
        r::Edit_NomServeur.ecrire("127.0.0.1");
        r::Edit_PortServeur.ecrire(QString::number(serveur->port));
        r::Edit_NomUtilisateur.ecrire("alice");
        r::Edit_PasseUtilisateur.ecrire(cp1252::decode(Brouiller("secret", kCleMotsDePasse)));
        fenetre = std::make_unique<TForm_MessageriePop>(principale);
        fenetre->messagerie().ajouterAutorites(QSslCertificate::fromPath(serveur->autorite()));
    }
    QTreeWidget& liste() { return *fenetre->findChild<QTreeWidget*>("ListView_Entete"); }

    PrincipaleEssai principale;
    std::unique_ptr<DovecotEssai> serveur;
    std::unique_ptr<TForm_MessageriePop> fenetre;
};

} // namespace

TEST_F(UMessageriePopTest, ATickChecksListsAndNotifies) {
    fenetre->Timer_MessageriePopTimer();
    ASSERT_TRUE(testsupport::tourner([&] { return liste().topLevelItemCount() == 3; }))
        << serveur->journal().toStdString();
    EXPECT_EQ(liste().topLevelItem(2)->text(0), "Léa");
    EXPECT_EQ(liste().topLevelItem(0)->text(1), "essai 1");
    ASSERT_TRUE(testsupport::tourner([&] { return principale.alertes.TexteAlerte == "3 mails"; }));
    EXPECT_TRUE(testsupport::tourner([&] { return principale.alertes.IconeCourante() == 9; }));

    // A refused log-on leaves the rows and raises nothing.
    r::Edit_PasseUtilisateur.ecrire("faux");
    principale.alertes.TexteAlerte.clear();
    bool fini = false;
    fenetre->VerifierBoite([&](qint64 n) {
        EXPECT_EQ(n, 0);
        fini = true;
    });
    ASSERT_TRUE(testsupport::tourner([&] { return fini; }));
    EXPECT_EQ(liste().topLevelItemCount(), 3);
    EXPECT_EQ(principale.alertes.TexteAlerte, "");
}

TEST_F(UMessageriePopTest, AMessageIsShownAndItsAttachmentOpensSafely) {
    bool fini = false;
    fenetre->VerifierBoite([&](qint64) { fini = true; });
    ASSERT_TRUE(testsupport::tourner([&] { return fini; }));
    fenetre->findChild<QCheckBox*>("CheckBox_VoirContenuDuMessage")->click();
    EXPECT_TRUE(r::CheckBox_VoirContenuDuMessage.lire());
    liste().setCurrentItem(liste().topLevelItem(2));
    fenetre->ListView_EnteteClick();
    auto* pieces = fenetre->findChild<QListWidget*>("ListView_FichierAttache");
    ASSERT_TRUE(testsupport::tourner([&] { return pieces->count() == 1; }));
    EXPECT_EQ(fenetre->findChild<QLineEdit*>("Edit_FROM")->text(), "Léa");
    EXPECT_EQ(fenetre->findChild<QLineEdit*>("Edit_SUJET")->text(), "pj");
    EXPECT_EQ(pieces->item(0)->text(), ".._.._donnees.bin");
    pieces->setCurrentRow(0);
    fenetre->ListView_FichierAttacheDblClick();
    ASSERT_EQ(principale.bureauEssai.ouverts.size(), 1);
    const QString fichier = principale.bureauEssai.ouverts[0];
    EXPECT_EQ(testsupport::lireFichier(fichier), QByteArray("\x00\x01\x02\x03\xfe\xff", 6));
    struct stat st {};
    ::stat(QFile::encodeName(fichier).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fenetre->ArreterMessagerie();
    EXPECT_FALSE(QFile::exists(fichier));
}

TEST_F(UMessageriePopTest, DeletingTwoRowsRemovesExactlyThoseMessages) {
    bool fini = false;
    fenetre->VerifierBoite([&](qint64) { fini = true; });
    ASSERT_TRUE(testsupport::tourner([&] { return fini; }));
    liste().topLevelItem(0)->setSelected(true);
    liste().topLevelItem(2)->setSelected(true);
    fenetre->Button_SupprimerMailClick();
    ASSERT_TRUE(testsupport::tourner([&] { return liste().topLevelItemCount() == 1; }));
    EXPECT_EQ(liste().topLevelItem(0)->text(1), "essai 2");
    EXPECT_TRUE(testsupport::tourner([&] { return serveur->messages("alice") == 1; }));
}

TEST_F(UMessageriePopTest, AnHtmlMailLoadsNothingAndOnlyWebAndMailLinksLeave) {
    serveur->ajouterUtilisateur(
        "bob", "secret",
        {"From: x@example.org\r\nSubject: html\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
         "<p>Bonjour <img src=\"file:///dev/zero\"><img src=\"http://exemple.invalid/pixel.png\">"
         "<a href=\"file:///etc/passwd\">local</a> <a href=\"https://example.org/\">site</a></p>\r\n"});
    r::Edit_NomUtilisateur.ecrire("bob");
    bool fini = false;
    fenetre->VerifierBoite([&](qint64) { fini = true; });
    ASSERT_TRUE(testsupport::tourner([&] { return fini; }));
    fenetre->findChild<QCheckBox*>("CheckBox_VoirContenuDuMessage")->setChecked(true);
    liste().setCurrentItem(liste().topLevelItem(0));
    fenetre->ListView_EnteteClick();
    auto* page = fenetre->findChild<QTextBrowser*>("WebBrowser");
    ASSERT_TRUE(testsupport::tourner([&] { return page->toPlainText().contains("Bonjour"); }));
    // Links: only the web one leaves, through the desktop.
    emit page->anchorClicked(QUrl("file:///etc/passwd"));
    emit page->anchorClicked(QUrl("https://example.org/"));
    EXPECT_EQ(principale.bureauEssai.adresses, QStringList{"https://example.org/"});
}
