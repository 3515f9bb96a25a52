#include "core/Cp1252.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/PointUDP.h"
#include "messaging/StockMessages.h"
#include "messaging/UChat.h"
#include "shell/base/IPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The main window as the messaging window sees it.
struct Principale final : IPrincipale {
    QList<QPixmap> images;
    bool modifies = false;
    bool actifs = true;
    QObject cible;
    Principale() {
        for (int i = 0; i < 108; ++i) {
            QPixmap px(16, 16);
            px.fill(QColor::fromRgb(i, 0, 0));
            images << px;
        }
    }
    QObject* cibleMessages() override { return &cible; }
    const QList<QPixmap>& personnages() const override { return images; }
    void marquerConnectesModifies() override { modifies = true; }
    bool forumOuvert() const override { return false; }
    bool servicesActifs() const override { return actifs; }
};

struct ChatTest : ::testing::Test {
    Principale principale;
    std::unique_ptr<TForm_chat> chat;
    // What the window handed to the main window: the people section, or nothing once removed.
    QList<EntreeConnecte> section;
    int retraits = 0;

    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        chat = std::make_unique<TForm_chat>(
            principale, std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost));
        QObject::connect(chat.get(), &TForm_chat::menuConnectes,
                         [this](const QList<EntreeConnecte>& e) { section = e; });
        QObject::connect(chat.get(), &TForm_chat::menuConnectesRetire, [this] {
            section.clear();
            ++retraits;
        });
    }
    QStringList textes() const {
        QStringList t;
        for (const EntreeConnecte& e : section)
            t << e.texte;
        return t;
    }
    QList<int> images() const {
        QList<int> i;
        for (const EntreeConnecte& e : section)
            i << e.image;
        return i;
    }
    // Index of the personal picture an item shows, found by its colour.
    static int image(const QIcon& icone) { return icone.pixmap(16, 16).toImage().pixelColor(0, 0).red(); }
    void entree(const char* d) {
        chat->presence().TraiterDatagramme(cp1252::encode(QString::fromUtf8(d)), "198.18.0.2");
    }
};

} // namespace

TEST_F(ChatTest, TheWindowOpensItsEndpointAndNamesItself) {
    EXPECT_EQ(chat->objectName(), "Form_chat");
    EXPECT_EQ(chat->windowTitle(), "Bavardin - Chat");
    EXPECT_TRUE(chat->pointUDP().actif());
    EXPECT_EQ(chat->ListView_ListeNom()->objectName(), "ListView_ListeNom");
}

TEST_F(ChatTest, ThePeopleSectionListsMachinesByNicknameAndTheRecipientListSkipsThisOne) {
    Contexte().EcrireBooleenInitial("UtiliserPersonnage", true);
    entree("BIENVENUE,PC-Z,Zoé,7");
    entree("BIENVENUE,PC-B,bob,200");
    entree("BIENVENUE,PC-R,Rémi,");
    entree("BIENVENUE,PC-A,alice,5");
    entree("REPONDEUR,PC-A,alice,5");
    entree(QString("BIENVENUE,%1,Moi,3").arg(chat->presence().nomOrdinateur()).toUtf8().constData());
    EXPECT_TRUE(principale.modifies);
    chat->ConstruireMenuConnectes();
    const QString moi = chat->presence().nomOrdinateur();
    EXPECT_EQ(textes(), (QStringList{"alice sur PC-A", "bob sur PC-B", "Moi sur " + moi, "Rémi sur PC-R",
                                     "Zoé sur PC-Z"}));
    // Answering machine; 200 is past the list; this machine's icon; an empty icon; a valid one.
    EXPECT_EQ(images(), (QList<int>{1, 0, 3, 0, 7}));
    EXPECT_EQ(section[4].machine, chat->presence().indexMachine("PC-Z"));
    EXPECT_EQ(retraits, 1); // the old section goes before the new one comes

    Contexte().EcrireBooleenInitial("UtiliserPersonnage", false);
    chat->ConstruireMenuConnectes();
    EXPECT_EQ(images(), (QList<int>{1, 0, 0, 0, 0}));

    // The multiple-send list: every machine but this one, by name, with its icon whatever
    // UtiliserPersonnage says.
    QStringList liste;
    QList<int> icones;
    for (int i = 0; i < chat->ListView_ListeNom()->count(); ++i) {
        liste << chat->ListView_ListeNom()->item(i)->text();
        icones << image(chat->ListView_ListeNom()->item(i)->icon());
    }
    EXPECT_EQ(liste, (QStringList{"PC-A", "PC-B", "PC-R", "PC-Z"}));
    EXPECT_EQ(icones, (QList<int>{1, 0, 0, 7}));

    chat->RetirerMenuConnectes();
    EXPECT_TRUE(section.isEmpty());
}

TEST_F(ChatTest, ShuttingDownClosesTheEndpointAndEmptiesTheTableAndTheCache) {
    entree("BIENVENUE,PC-A,alice,5");
    ecrireFichierAtomique(DossierMessages() + "3.bavardin", "x");
    chat->FermerMessagerie(false);
    EXPECT_TRUE(chat->fermetureEnCours());
    EXPECT_FALSE(chat->pointUDP().actif());
    EXPECT_TRUE(chat->presence().ListeConnectes().empty());
    EXPECT_FALSE(QFile::exists(DossierMessages() + "3.bavardin"));
}

TEST_F(ChatTest, KeptMessagesSurviveTheShutdown) {
    Contexte().EcrireBooleenInitial("ConserverMessagesChat", true);
    ecrireFichierAtomique(DossierMessages() + "4.bavardin", "x");
    chat->FermerMessagerie(false);
    EXPECT_TRUE(QFile::exists(DossierMessages() + "4.bavardin"));
    Contexte().EcrireBooleenInitial("ConserverMessagesChat", false);
    ecrireFichierAtomique(DossierMessages() + "5.bavardin", "x");
    auto autre = std::make_unique<TForm_chat>(
        principale, std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost));
    autre->FermerMessagerie(true); // the update path keeps them whatever the setting
    EXPECT_TRUE(QFile::exists(DossierMessages() + "5.bavardin"));
    QFile::remove(DossierMessages() + "4.bavardin");
    QFile::remove(DossierMessages() + "5.bavardin");
}

TEST_F(ChatTest, AWronglyTypedGeometryIsReportedAndTheWindowStillOpensItsEndpoint) {
    chat.reset();
    Contexte().EcrireChaine("Settings\\Form_chat", "Left", "à gauche");
    ASSERT_NO_THROW(
        chat = std::make_unique<TForm_chat>(
            principale, std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost)));
    EXPECT_TRUE(chat->pointUDP().actif());
    QStringList rapports;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w);
            b && b->objectName() == "_RapportErreur" && b->isVisible()) {
            rapports << b->text();
            b->close();
        }
    ASSERT_EQ(rapports.size(), 1);
    EXPECT_TRUE(rapports[0].contains("Type de donnée incorrect")) << rapports[0].toStdString();
}
