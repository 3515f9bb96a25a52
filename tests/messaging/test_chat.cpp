#include "core/Cp1252.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/PointUDP.h"
#include "messaging/Rtf.h"
#include "messaging/StockMessages.h"
#include "messaging/Trame.h"
#include "messaging/UChat.h"
#include "messaging/uRichEditWithLinks.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/UUtils.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTextBlock>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A machine at the other end: its message port on the loopback, and what it received.
struct Correspondant {
    TServeurMessages serveur{0, QHostAddress::LocalHost};
    QList<TrameRecue> recues;
    QStringList brutes;
    Correspondant() {
        serveur.activer(nullptr);
        QObject::connect(&serveur, &TServeurMessages::trameRecue,
                         [this](const QByteArray& o, const QString&) {
                             recues << AnalyserTrame(o);
                             brutes << cp1252::decode(Debrouiller(o, "QUIDAM"));
                         });
    }
};

struct ChatTest : ::testing::Test {
    std::unique_ptr<PrincipaleEssai> principale;
    std::unique_ptr<Correspondant> autre;
    std::unique_ptr<TForm_chat> chat;
    // What the window handed to the main window: the people section, or nothing once removed.
    QList<EntreeConnecte> section;
    int retraits = 0;

    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        Contexte().EcrireChaineInitiale("SurnomUtilisateur", "Moi");
        ViderCacheMessages(DossierMessages());
        principale = std::make_unique<PrincipaleEssai>();
        autre = std::make_unique<Correspondant>();
        creer();
    }
    void TearDown() override {
        chat.reset();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) || qobject_cast<QDialog*>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void creer() {
        chat.reset();
        chat = std::make_unique<TForm_chat>(
            *principale,
            ReseauChat{std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost),
                       std::make_unique<TServeurMessages>(0, QHostAddress::LocalHost),
                       autre->serveur.port()});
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
    void entree(const char* d, const QString& source = "198.18.0.2") {
        chat->presence().TraiterDatagramme(cp1252::encode(QString::fromUtf8(d)), source);
    }
    static bool attendre(const std::function<bool()>& condition, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }
    // A frame sent to the window's own message port, as another machine sends it.
    void recevoir(const QStringList& lignes) { recevoirTexte(JoindreLignesCRLF(lignes)); }
    void recevoirTexte(const QString& trame) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, chat->serveurMessages().port());
        ASSERT_TRUE(s.waitForConnected(2000));
        s.write(EmballerTrame(trame));
        s.waitForBytesWritten(2000);
        s.disconnectFromHost();
        const int avant = chat->TreeView_MessageRecu()->topLevelItemCount();
        ASSERT_TRUE(attendre([&] { return chat->TreeView_MessageRecu()->topLevelItemCount() > avant; }));
    }
    QStringList noeuds() const {
        QStringList n;
        for (QTreeWidgetItemIterator it(chat->TreeView_MessageRecu()); *it; ++it)
            n << QString((*it)->parent() ? "  " : "") + (*it)->text(0);
        return n;
    }
    static QStringList boites(const char* nom) {
        QStringList t;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->objectName() == nom && b->isVisible()) {
                t << b->windowTitle() + "|" + b->text();
                b->close();
            }
        return t;
    }
    QString fichier(int n) const { return FichierMessage(DossierMessages(), n); }
    // "localhost" as a connected machine whose user is Léa: the loopback stands for her machine.
    void lea(const char* icone = "4") {
        entree(QString("BIENVENUE,localhost,Léa,%1").arg(icone).toUtf8().constData(), "127.0.0.1");
    }
};

} // namespace

TEST_F(ChatTest, TheWindowOpensItsEndpointsAndNamesItself) {
    EXPECT_EQ(chat->objectName(), "Form_chat");
    EXPECT_EQ(chat->windowTitle(), "Bavardin - Chat");
    EXPECT_TRUE(chat->pointUDP().actif());
    EXPECT_TRUE(chat->serveurMessages().actif());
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
    EXPECT_TRUE(principale->modifies);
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
    // UtiliserPersonnage says, each with a box to tick.
    QStringList liste;
    QList<int> icones;
    for (int i = 0; i < chat->ListView_ListeNom()->count(); ++i) {
        liste << chat->ListView_ListeNom()->item(i)->text();
        icones << image(chat->ListView_ListeNom()->item(i)->icon());
        EXPECT_EQ(chat->ListView_ListeNom()->item(i)->checkState(), Qt::Unchecked);
    }
    EXPECT_EQ(liste, (QStringList{"PC-A", "PC-B", "PC-R", "PC-Z"}));
    EXPECT_EQ(icones, (QList<int>{1, 0, 0, 7}));

    chat->RetirerMenuConnectes();
    EXPECT_TRUE(section.isEmpty());
}

TEST_F(ChatTest, AReceivedMessageIsFiledShownInTheTreeAndNotified) {
    lea("6");
    recevoir({"Léa", "localhost", "{\\rtf1\\ansi Bonjour}"});
    ASSERT_EQ(noeuds().size(), 1);
    EXPECT_TRUE(noeuds()[0].startsWith("Léa (")) << noeuds()[0].toStdString();
    EXPECT_EQ(testsupport::lireFichier(fichier(0)), "{\\rtf1\\ansi Bonjour}\r\n\r\n");
    QTreeWidgetItem* n = chat->TreeView_MessageRecu()->topLevelItem(0);
    EXPECT_TRUE(chat->estNouveau(n));
    EXPECT_EQ(principale->alertes.EtatAlerte(), TNotifications::EtatMessage);
    EXPECT_EQ(principale->alertes.TexteAlerte, "Léa");
    EXPECT_EQ(principale->alertes.IconeExpediteur, 6);
    EXPECT_EQ(chat->CompteurMessages(), 1);
    // Whoever else uses this machine reads neither the message nor the folders that hold it.
    const auto autres = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& f :
         {fichier(0), DossierMessages(), QFileInfo(DossierMessages() + "..").absoluteFilePath()})
        EXPECT_EQ(QFile::permissions(f) & autres, 0) << f.toStdString();
    // The tree is on disk at once: a crash right now loses nothing.
    const ArbreLu lu = LireArbre(DossierMessages());
    ASSERT_EQ(lu.noeuds.size(), 1);
    EXPECT_EQ(lu.noeuds[0].numero, 0);
    EXPECT_EQ(lu.noeuds[0].image, 6);

    // From a machine that is not in the table: picture and sender icon 0.
    principale->alertes.TraiterAlerte();
    recevoir({"Inconnu", "PC-X", "texte simple"});
    EXPECT_EQ(principale->alertes.IconeExpediteur, 0);
    EXPECT_EQ(chat->TreeView_MessageRecu()->topLevelItem(1)->data(0, Qt::UserRole + 1).toInt(), 0);

    // Closing the window forgets what was new and shows what waited behind.
    chat->AfficherMessagesRecus();
    EXPECT_EQ(chat->TreeView_MessageRecu()->currentItem(), chat->TreeView_MessageRecu()->topLevelItem(1));
    EXPECT_EQ(chat->RichEdit_MessageRecu()->toPlainText(), "texte simple\n\n");
    chat->close();
    EXPECT_FALSE(chat->estNouveau(n));
}

TEST_F(ChatTest, AReceiptIsSentOnceWhenTheMessageIsFirstOpened) {
    lea();
    recevoir({"Léa", "localhost", "ACCUSE", "Lis-moi"});
    recevoir({"Léa", "localhost", "Sans accusé"});
    chat->show();
    chat->TreeView_MessageRecu()->setCurrentItem(chat->TreeView_MessageRecu()->topLevelItem(0));
    ASSERT_TRUE(attendre([&] { return autre->recues.size() == 1; }));
    const QStringList lignes = autre->brutes[0].split('\r');
    EXPECT_EQ(lignes.mid(0, 3), (QStringList{"Moi", chat->presence().nomOrdinateur(), QString(57, '-')}));
    EXPECT_EQ(lignes[6], "Le message suivant a été bien reçu");
    EXPECT_TRUE(autre->brutes[0].contains("\r\r\r\rLis-moi")) << autre->brutes[0].toStdString();
    for (int fois = 0; fois < 2; ++fois) {
        chat->TreeView_MessageRecu()->setCurrentItem(chat->TreeView_MessageRecu()->topLevelItem(1));
        chat->TreeView_MessageRecu()->setCurrentItem(chat->TreeView_MessageRecu()->topLevelItem(0));
    }
    attendre([] { return false; }, 200);
    EXPECT_EQ(autre->recues.size(), 1);
}

TEST_F(ChatTest, TheAnsweringMachineRepliesToPeopleButNeverToAnotherAnsweringMachine) {
    Contexte().EcrireBooleenInitial("RepondeurActif", true);
    lea();
    recevoir({"Léa", "localhost", "Es-tu là ?"});
    ASSERT_TRUE(attendre([&] { return autre->recues.size() == 1; }));
    const TrameRecue reponse = autre->recues[0];
    EXPECT_TRUE(reponse.reponseAutomatique);
    EXPECT_EQ(reponse.surnom, "Moi");
    EXPECT_TRUE(autre->brutes[0].contains("\rVers : Léa (localhost)\r"));
    EXPECT_EQ(principale->alertes.EtatAlerte(), TNotifications::EtatMessage);
    EXPECT_EQ(principale->alertes.FileAlertes(), QStringList{"3"});

    // Another answering machine's reply, a "Répondeur" sender, and an unknown machine: stored,
    // never answered.
    recevoirTexte(TexteReponseAutomatique({"Léa", "localhost"}, "Moi", "ici", QDateTime::currentDateTime()));
    recevoir({"Répondeur", "localhost", "x"});
    recevoir({"Zoé", "PC-INCONNU", "x"});
    attendre([] { return false; }, 200);
    EXPECT_EQ(autre->recues.size(), 1);
    EXPECT_EQ(chat->CompteurMessages(), 4);
}

TEST_F(ChatTest, AMessageFromTheComposerIsKeptSentWithItsHeadersAndAnswersItsNode) {
    lea();
    recevoir({"Léa", "localhost", "Question"});
    chat->show();
    chat->TreeView_MessageRecu()->setCurrentItem(chat->TreeView_MessageRecu()->topLevelItem(0));
    chat->findChild<QPushButton*>("Button_Repondre")->click();
    EXPECT_EQ(chat->SurnomDestinataire(), "Léa");
    EXPECT_EQ(chat->MachineDestinataire(), "localhost");
    TRichEditWithLinks* c = chat->RichEdit_ContenuMessage();
    c->insertPlainText("Réponse en gras");
    QTextCursor gras(c->document());
    gras.setPosition(11);
    gras.setPosition(15, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    gras.mergeCharFormat(f);
    chat->findChild<QCheckBox*>("CheckBox_AccuseReception")->setChecked(true);
    chat->EnvoyerMessage();
    ASSERT_TRUE(attendre([&] { return autre->recues.size() == 1; }));

    const TrameRecue t = autre->recues[0];
    EXPECT_EQ(t.surnom, "Moi");
    EXPECT_EQ(t.machine, chat->presence().nomOrdinateur());
    EXPECT_TRUE(t.accuse);
    QTextDocument recu;
    ASSERT_TRUE(rtf::lire(cp1252::encode(t.corps), recu).ok);
    const QStringList lignes = recu.toPlainText().split('\n');
    ASSERT_GE(lignes.size(), 8);
    EXPECT_EQ(lignes[0], QString(58, '-'));
    EXPECT_EQ(lignes[1], "De   : Moi (" + chat->presence().nomOrdinateur() + ")");
    EXPECT_EQ(lignes[2], "Vers : Léa (localhost)");
    EXPECT_TRUE(lignes[3].startsWith("Le   : "));
    EXPECT_EQ(lignes[4], QString(58, '-'));
    EXPECT_EQ(lignes[5], "  ");
    EXPECT_EQ(lignes[6], "  ");
    EXPECT_EQ(lignes[7], "Réponse en gras");
    const QTextBlock texte = recu.findBlockByNumber(7);
    bool grasVu = false;
    for (auto it = texte.begin(); !it.atEnd(); ++it)
        if (it.fragment().text() == "gras")
            grasVu = it.fragment().charFormat().fontWeight() == QFont::Bold;
    EXPECT_TRUE(grasVu);

    // The local copy: its own header, then the text; the node under the answered one.
    QTextDocument copie;
    ASSERT_TRUE(rtf::lire(testsupport::lireFichier(fichier(1)), copie).ok);
    const QStringList locales = copie.toPlainText().split('\n');
    EXPECT_EQ(locales[1], "Message envoyé vers : Léa");
    EXPECT_EQ(locales[4], "  ");
    EXPECT_EQ(locales[5], "Réponse en gras");
    EXPECT_TRUE(QFile::exists(DossierMessages() + "oups.bavardin"));
    ASSERT_EQ(noeuds().size(), 2);
    EXPECT_TRUE(noeuds()[1].startsWith("  Moi vers Léa (")) << noeuds()[1].toStdString();
    QCoreApplication::sendPostedEvents(principale.get());
    EXPECT_EQ(principale->postes, (QList<int>{WM_DEBUT_ENVOI, WM_FIN_ENVOI}));
    EXPECT_FALSE(chat->isVisible());
    EXPECT_TRUE(c->toPlainText().isEmpty());
}

TEST_F(ChatTest, TooLongOrUnconnectedMessagesAreNotSent) {
    lea();
    chat->AdresserA(chat->presence().indexMachine("localhost"));
    TRichEditWithLinks* c = chat->RichEdit_ContenuMessage();
    c->setPlainText(QString(7001, 'x'));
    chat->EnvoyerMessage();
    EXPECT_EQ(boites("_BoiteTropLong").size(), 1);
    EXPECT_EQ(c->toPlainText().size(), 7001) << "the page is left as it was";
    c->setPlainText(QString(7000, 'x'));
    chat->EnvoyerMessage();
    ASSERT_TRUE(attendre([&] { return autre->recues.size() == 1; }));

    // Addressed from the menu to a machine that has left since.
    entree("DECONNEXION,localhost,Léa,4");
    chat->AdresserA(chat->presence().indexMachine("localhost"));
    EXPECT_EQ(chat->SurnomDestinataire(), "PLUS CONNECTE");
    c->setPlainText("perdu");
    principale->postes.clear();
    chat->EnvoyerMessage();
    EXPECT_EQ(boites("_BoiteNonConnecte"),
              QStringList{"Erreur de connexion|Le correspondant n'est pas connecté, désolé."});
    EXPECT_TRUE(c->toPlainText().isEmpty());
    QCoreApplication::sendPostedEvents(principale.get());
    EXPECT_EQ(principale->postes, QList<int>{WM_FIN_ENVOI});
    EXPECT_EQ(autre->recues.size(), 1);
}

TEST_F(ChatTest, AMultipleSendReachesTheOthersWhenOneRecipientIsGone) {
    lea();
    entree("BIENVENUE,machine-partie.invalid,Parti,2");
    chat->ConstruireMenuConnectes();
    chat->AfficherEnvoiMultiple();
    chat->findChild<QPushButton*>("Button_Tous")->click();
    chat->RichEdit_contenuMessageMultiple()->setPlainText("À tous");
    chat->EnvoyerMultiple();
    ASSERT_TRUE(attendre([&] { return autre->recues.size() == 1; }));
    EXPECT_EQ(boites("_BoiteErreurConnexion"),
              QStringList{"Erreur de connexion|machine-partie.invalid n'est pas connecté, désolé."});
    const TrameRecue t = autre->recues[0];
    EXPECT_TRUE(t.multiple);
    EXPECT_EQ(t.destinataires, "localhost machine-partie.invalid ");
    EXPECT_TRUE(noeuds().last().startsWith("Envoi multiple (")) << noeuds().last().toStdString();
    for (int i = 0; i < chat->ListView_ListeNom()->count(); ++i)
        EXPECT_EQ(chat->ListView_ListeNom()->item(i)->checkState(), Qt::Unchecked);

    // Answering it ticks the sender and every recipient found in the list.
    recevoir({"Léa", "localhost", "MULTIPLE", "MACHINE-PARTIE.INVALID  autre ", "Réponse"});
    chat->AfficherMessagesRecus(); // selects the newest node
    QPushButton* multiple = chat->findChild<QPushButton*>("Button_RepondreMultiple");
    ASSERT_TRUE(multiple->isVisible());
    multiple->click();
    QStringList coches;
    for (int i = 0; i < chat->ListView_ListeNom()->count(); ++i)
        if (chat->ListView_ListeNom()->item(i)->checkState() == Qt::Checked)
            coches << chat->ListView_ListeNom()->item(i)->text();
    EXPECT_EQ(coches, (QStringList{"localhost", "machine-partie.invalid"}));
}

TEST_F(ChatTest, TheTreeSurvivesACrashAndNoNumberIsReused) {
    lea();
    recevoir({"Léa", "localhost", "un"});
    recevoir({"Léa", "localhost", "deux"});
    // As after a kill: no orderly end, a new window over the same folder.
    ecrireFichierAtomique(fichier(7), "arrivé sans nœud");
    creer();
    EXPECT_EQ(noeuds().size(), 2);
    EXPECT_EQ(chat->CompteurMessages(), 8);
    lea();
    recevoir({"Léa", "localhost", "trois"});
    EXPECT_EQ(testsupport::lireFichier(fichier(7)), "arrivé sans nœud");
    EXPECT_EQ(testsupport::lireFichier(fichier(8)), "trois\r\n\r\n");

    chat->findChild<QPushButton*>("Button_effacer")->click();
    EXPECT_TRUE(noeuds().isEmpty());
    EXPECT_EQ(chat->CompteurMessages(), 0);
    EXPECT_TRUE(QDir(DossierMessages()).entryList({"*.bavardin"}).isEmpty());
}

TEST_F(ChatTest, ShuttingDownKeepsOrEmptiesTheStore) {
    lea();
    recevoir({"Léa", "localhost", "un"});
    chat->FermerMessagerie(false);
    EXPECT_TRUE(chat->fermetureEnCours());
    EXPECT_FALSE(chat->pointUDP().actif());
    EXPECT_FALSE(chat->serveurMessages().actif());
    EXPECT_TRUE(chat->presence().ListeConnectes().empty());
    EXPECT_TRUE(QDir(DossierMessages()).entryList({"*.bavardin"}).isEmpty());

    Contexte().EcrireBooleenInitial("ConserverMessagesChat", true);
    creer();
    lea();
    recevoir({"Léa", "localhost", "gardé"});
    chat->FermerMessagerie(false);
    creer();
    EXPECT_EQ(noeuds().size(), 1);
    Contexte().EcrireBooleenInitial("ConserverMessagesChat", false);
    chat->FermerMessagerie(true); // the update path keeps them whatever the setting
    creer();
    EXPECT_EQ(noeuds().size(), 1);
}

TEST_F(ChatTest, QuotingDropsTheSevenHeaderLines) {
    Contexte().EcrireBooleenInitial("RecopierContenuMessage", true);
    lea();
    recevoir({"Léa", "localhost", "1", "2", "3", "4", "5", "6", "7", "Texte cité"});
    chat->show();
    chat->TreeView_MessageRecu()->setCurrentItem(chat->TreeView_MessageRecu()->topLevelItem(0));
    chat->findChild<QPushButton*>("Button_Repondre")->click();
    EXPECT_EQ(chat->RichEdit_ContenuMessage()->toPlainText(),
              "\n\n\n- Message précédent : ------------------------------------\nTexte cité\n\n\n  ");
}

TEST_F(ChatTest, ALinkInTheViewerOpensWhereItLeads) {
    TRichEditWithLinks* v = chat->RichEdit_MessageRecu();
    v->setPlainText("Voir exemple.fr et lea@exemple.fr");
    chat->show();
    for (const auto& [debut, fin] : {std::pair{5, 15}, {19, 33}}) {
        QTextCursor c(v->document());
        c.setPosition(debut);
        c.setPosition(fin, QTextCursor::KeepAnchor);
        v->MarquerLien(true, c);
    }
    EXPECT_EQ(v->etendueLien(7), (std::pair{5, 15}));
    EXPECT_EQ(v->etendueLien(16), (std::pair{0, 0}));
    auto clic = [&](int position) {
        QTextCursor c(v->document());
        c.setPosition(position);
        const QPoint ou = v->cursorRect(c).center() + QPoint(3, 0);
        QMouseEvent appui(QEvent::MouseButtonPress, ou, v->viewport()->mapToGlobal(ou), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &appui);
    };
    clic(8);
    clic(25);
    clic(2); // plain text: nothing
    EXPECT_EQ(principale->bureauEssai.adresses, (QStringList{"http://exemple.fr", "mailto:lea@exemple.fr"}));
    // Unmarked, the text is plain again.
    QTextCursor c(v->document());
    c.setPosition(5);
    c.setPosition(15, QTextCursor::KeepAnchor);
    v->MarquerLien(false, c);
    EXPECT_EQ(v->etendueLien(7), (std::pair{0, 0}));
}

TEST_F(ChatTest, AWronglyTypedGeometryIsReportedAndTheWindowStillOpensItsEndpoint) {
    chat.reset();
    Contexte().EcrireChaine("Settings\\Form_chat", "Left", "à gauche");
    ASSERT_NO_THROW(creer());
    EXPECT_TRUE(chat->pointUDP().actif());
    const QStringList rapports = boites("_RapportErreur");
    ASSERT_EQ(rapports.size(), 1);
    EXPECT_TRUE(rapports[0].contains("Type de donnée incorrect")) << rapports[0].toStdString();
}

TEST_F(ChatTest, TheSelectedMessagePrintsUnderItsFileName) {
    lea();
    recevoir({"Léa", "localhost", "À imprimer"});
    chat->AfficherMessagesRecus();
    const QString pdf = testsupport::dossierMaison() + "/message.pdf";
    chat->imprimante().setOutputFormat(QPrinter::PdfFormat);
    chat->imprimante().setOutputFileName(pdf);
    chat->findChild<QPushButton*>("Button_Imprimer")->click();
    QDialog* dialogue = chat->findChild<QDialog*>("_ChoixImprimante");
    ASSERT_NE(dialogue, nullptr);
    dialogue->accept();
    EXPECT_TRUE(testsupport::lireFichier(pdf).startsWith("%PDF"));
    EXPECT_EQ(chat->imprimante().docName(), QFileInfo(fichier(0)).absoluteFilePath());
}

TEST_F(ChatTest, TheToolbarsFormatTheirComposerFollowItAndMarkLinksInBoth) {
    TRichEditWithLinks* simple = chat->RichEdit_ContenuMessage();
    TRichEditWithLinks* multiple = chat->RichEdit_contenuMessageMultiple();
    chat->AfficherEnvoiMultiple();
    for (TRichEditWithLinks* c : {simple, multiple}) {
        c->setPlainText("un lien ici");
        QTextCursor s(c->document());
        s.setPosition(3);
        s.setPosition(7, QTextCursor::KeepAnchor);
        c->setTextCursor(s);
    }
    // The bold of the multiple-send page's toolbar changes its own composer only.
    chat->findChild<QAbstractButton*>("BoldButtonMultiple")->click();
    EXPECT_EQ(multiple->textCursor().charFormat().fontWeight(), QFont::Bold);
    EXPECT_NE(simple->textCursor().charFormat().fontWeight(), QFont::Bold);
    // The alignment tags: right is 1, centre 2.
    chat->findChild<QAbstractButton*>("CenterAlignMultiple")->click();
    EXPECT_EQ(multiple->alignment(), Qt::AlignHCenter);
    // Moving the cursor into plain text, the toggles follow it.
    QTextCursor debut(multiple->document());
    multiple->setTextCursor(debut);
    EXPECT_FALSE(chat->findChild<QAbstractButton*>("BoldButtonMultiple")->isChecked());
    QTextCursor dans(multiple->document());
    dans.setPosition(5);
    multiple->setTextCursor(dans);
    EXPECT_TRUE(chat->findChild<QAbstractButton*>("BoldButtonMultiple")->isChecked());

    // The link button of either toolbar marks the selection of both composers.
    for (TRichEditWithLinks* c : {simple, multiple}) {
        QTextCursor s(c->document());
        s.setPosition(3);
        s.setPosition(7, QTextCursor::KeepAnchor);
        c->setTextCursor(s);
    }
    chat->findChild<QAbstractButton*>("ToolButton14")->click();
    for (TRichEditWithLinks* c : {simple, multiple}) {
        EXPECT_EQ(c->etendueLien(4), (std::pair{3, 7}));
        QTextCursor s(c->document());
        s.setPosition(5);
        EXPECT_EQ(s.charFormat().anchorHref(), "lien");
        EXPECT_EQ(s.charFormat().foreground().color(), QColor(0, 0, 255));
    }
    // Emptied, a composer gets its plain format back.
    chat->findChild<QAbstractButton*>("Button_FermerMultiple")->click();
    EXPECT_TRUE(multiple->toPlainText().isEmpty());
    EXPECT_EQ(multiple->currentCharFormat().font().family(), "Courier New");
    EXPECT_EQ(multiple->currentCharFormat().font().pointSize(), 10);
}
