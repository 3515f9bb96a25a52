#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "messaging/UForum.h"
#include "shell/base/MessagesPostes.h"
#include "tests/support/DoubluresPresence.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct ForumTest : ::testing::Test {
    PrincipaleEssai principale;
    HotePresenceNul hote;
    DiffuseurEnregistreur diffuseur;
    TPresence presence{hote, diffuseur, QStringLiteral("PosteA")};
    QPointer<TForm_Forum> forum;

    void SetUp() override {
        TableTextes().Clear();
        Contexte().SupprimerSection("");
        Contexte().EcrireChaineInitiale("SurnomUtilisateur", "Léa");
        Contexte().EcrireChaineInitiale("ChoixPersonnage", "7");
        forum = new TForm_Forum(principale, presence);
    }
    void TearDown() override { delete forum.data(); }

    QStringList envoyes() {
        QStringList r;
        for (const QByteArray& d : std::as_const(diffuseur.envoyes))
            r << QString::fromLatin1(d.left(d.indexOf('\0') < 0 ? d.size() : d.indexOf('\0')));
        diffuseur.envoyes.clear();
        return r;
    }
    static QStringList textes(const QListWidget* l) {
        QStringList r;
        for (int i = 0; i < l->count(); ++i)
            r << l->item(i)->text();
        return r;
    }
    // The red level of an item's picture is its index in the test's picture list.
    static int image(const QListWidgetItem* item) {
        return item->icon().pixmap(16, 16).toImage().pixelColor(0, 0).red();
    }
    void recevoir(const QString& f1, const QString& f2, const QString& f3, const QString& f4) {
        forum->TraiterForum({f1, f2, f3, f4});
    }
};

} // namespace

TEST_F(ForumTest, OpeningGreetsAndShowsTheNicknameAndTheWelcome) {
    EXPECT_EQ(envoyes(), QStringList{"FORUM : Léa,BONJOUR,Léa,7"});
    EXPECT_EQ(forum->PanneauStatut()->text(), "Léa");
    EXPECT_EQ(forum->PanneauDernier()->text(), "Bienvenue");
    EXPECT_EQ(forum->windowTitle(), "Forum Bavardin");
    EXPECT_EQ(forum->Edit_LeMessage()->maxLength(), 100);
    // The forum registers its own texts, which a language may replace.
    EXPECT_EQ(TexteDe("Form_Forum", "stConnexion"), "<<<  Connexion de ");
}

TEST_F(ForumTest, ALineLosesItsCommasAndTheEntryKeepsAHundredCharacters) {
    envoyes();
    forum->Edit_LeMessage()->insert("bonjour,tout le monde");
    QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(forum->Edit_LeMessage(), &entree);
    EXPECT_EQ(envoyes(), QStringList{"FORUM : bonjour tout le monde,PosteA,Léa,7"});
    EXPECT_TRUE(forum->Edit_LeMessage()->text().isEmpty());
    // The sender sees its line only when its broadcast comes back.
    EXPECT_EQ(forum->lv_Forum()->count(), 0);

    forum->Edit_LeMessage()->insert(QString(101, u'x'));
    EXPECT_EQ(forum->Edit_LeMessage()->text().size(), 100);
    forum->findChild<QPushButton*>("Button_Envoyer")->click();
    EXPECT_EQ(envoyes(), QStringList{"FORUM : " + QString(100, u'x') + ",PosteA,Léa,7"});
}

TEST_F(ForumTest, GreetingsBuildTheParticipantsAndLinesShowWithTheirPicture) {
    envoyes();
    recevoir("FORUM : Bruno", "BONJOUR", "Bruno", "12");
    EXPECT_EQ(envoyes(), QStringList{"FORUM : Léa,BIENVENUE,Léa,7"});
    recevoir("FORUM : Bruno", "BONJOUR", "Bruno", "12"); // the same nickname once
    recevoir("FORUM : Zoé", "BIENVENUE", "Zoé", "pas un nombre");
    recevoir("FORUM : Max", "BIENVENUE", "Max", "500");
    recevoir("FORUM : salut à tous", "PosteB", "Bruno", "12");
    recevoir("FORUM : mauvais", "PosteC", "Zoé", "-3");
    EXPECT_EQ(textes(forum->lv_Blaireaux()), (QStringList{"Bruno", "Zoé", "Max"}));
    EXPECT_EQ(image(forum->lv_Blaireaux()->item(0)), 12);
    // A picture number that is none or out of range shows the neutral person.
    EXPECT_EQ(image(forum->lv_Blaireaux()->item(1)), 0);
    EXPECT_EQ(image(forum->lv_Blaireaux()->item(2)), 0);
    EXPECT_EQ(textes(forum->lv_Forum()),
              (QStringList{"<<<  Connexion de Bruno  >>>", "<<<  Connexion de Bruno  >>>",
                           "Bruno : salut à tous", "Zoé : mauvais"}));
    EXPECT_TRUE(forum->lv_Forum()->item(0)->icon().isNull());
    EXPECT_EQ(image(forum->lv_Forum()->item(2)), 12);
    EXPECT_EQ(image(forum->lv_Forum()->item(3)), 0);
    EXPECT_EQ(forum->PanneauDernier()->text(), "Zoé : mauvais");
    EXPECT_EQ(forum->lv_Forum()->currentRow(), 3);

    recevoir("FORUM : Bruno", "GOODBYE", "Bruno", "12");
    EXPECT_EQ(textes(forum->lv_Blaireaux()), (QStringList{"Zoé", "Max"}));
    EXPECT_EQ(forum->lv_Forum()->item(4)->text(), "<<<  Déconnexion de Bruno  >>>");
    forum->findChild<QPushButton*>("Button_Effacer")->click();
    EXPECT_EQ(forum->lv_Forum()->count(), 0);
    EXPECT_EQ(forum->lv_Blaireaux()->count(), 2);
}

TEST_F(ForumTest, ClosingSaysGoodbyeOnceTellsTheMainWindowAndTakesNoMoreLines) {
    envoyes();
    forum->close();
    EXPECT_FALSE(forum->ouvert());
    EXPECT_EQ(envoyes(), QStringList{"FORUM : Léa,GOODBYE,Léa,7"});
    QCoreApplication::sendPostedEvents(&principale);
    EXPECT_EQ(principale.postes, QList<int>{WM_FIN_FORUM});
    // Handled before the window is gone: nothing shows and nobody is answered.
    recevoir("FORUM : Bruno", "BONJOUR", "Bruno", "12");
    EXPECT_TRUE(envoyes().isEmpty());
    EXPECT_EQ(forum->lv_Forum()->count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(forum.isNull());
}
