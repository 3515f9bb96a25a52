/*
 * Tests the tray-resident main window TForm_Principale with GoogleTest on a Qt event loop. The
 * tests cover its file-type registration, its menus, its presence exchange over loopback UDP, its
 * posted window messages, its orderly and network-ordered stops, its tray activation and its
 * update hand-over. They also cover its preferences dialog and the effect of that dialog on the
 * mail timer and the language. The fixture resets the text table and the settings context before
 * each test, and boucleSeTermine runs the real event loop under a 5 s guard so that stop paths can
 * be observed. Enregistree builds the window around a FakeBureau, so desktop "open" calls are only
 * recorded.
 */
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/PointUDP.h"
#include "messaging/StockMessages.h"
#include "messaging/UChat.h"
#include "shell/TypesFichiers.h"
#include "shell/U_Principale.h"
#include "shell/ZoneNotification.h"
#include "shell/base/MenuBarre.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/UUtils.h"
#include "tests/support/DoubluresNotifications.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The StatusNotifier watcher of a desktop panel, as much of it as the program asks about.
class TemoinStatusNotifier final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ estInscrit)

public:
    // READ accessor of the exported D-Bus property; the tray test exports it with
    // ExportAllProperties, so the program's property query reads whatever inscrit holds at that
    // moment.
    bool estInscrit() const { return inscrit; }
    // Public so the tray test can flip it between its two windows; false stands for a panel with
    // no registered host.
    bool inscrit = false;
};

// The messaging window's endpoints on the loopback, each on a free port.
ReseauChat reseauBouclage() {
    // Port 0 lets the system pick a free port for both endpoints, and the UDP point both binds and
    // sends on the loopback, so the window's own broadcasts come back to it, as the announcement
    // test expects.
    return {std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost),
            std::make_unique<TServeurMessages>(0, QHostAddress::LocalHost)};
}

// Each test starts from the built-in default texts and a settings context with PremierDemarrage at
// NON, so no welcome box appears unless a test clears that value itself.
struct PrincipaleTest : ::testing::Test {
    void SetUp() override {
        // Clearing first and registering the defaults second matters: the reverse order would
        // leave an empty table, and a test that switched languages would otherwise leak its texts.
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        // Written after the section is removed, so it survives the reset;
        // TheFirstStartWelcomesOnce overwrites it with an empty value to trigger the welcome.
        Contexte().EcrireChaineInitiale("PremierDemarrage", "NON");
    }
    // Scans the visible top-level widgets for the message box named _BoiteBienvenue; it returns
    // null when none is shown, which is how the second start is checked.
    QMessageBox* bienvenue() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w);
                b && b->objectName() == "_BoiteBienvenue" && b->isVisible())
                return b;
        return nullptr;
    }
    // Runs the event loop until the window quits it; false when it never does.
    bool boucleSeTermine(const std::function<void()>& declencheur) {
        // The guard dies with this call: a later event loop never runs it against a dead frame.
        bool expire = false;
        // A local timer, so it is destroyed on return and cannot fire into a later, unrelated
        // event loop.
        QTimer garde;
        garde.setSingleShot(true);
        // On timeout the guard marks the run as expired and exits the loop with code 1, so a
        // window that never quits fails the check instead of hanging the suite.
        QObject::connect(&garde, &QTimer::timeout, [&] {
            expire = true;
            QCoreApplication::exit(1);
        });
        garde.start(5000);
        // A zero-delay single shot runs the trigger only after exec has started, so a quit posted
        // or called by the trigger lands in this loop and not before it.
        QTimer::singleShot(0, declencheur);
        // True only when the loop ended with code 0 before the guard fired; a window that quits
        // within 5 s gives true, while the guard's exit(1) gives false.
        return QCoreApplication::exec() == 0 && !expire;
    }
};

} // namespace

TEST_F(PrincipaleTest, CreationRegistersFileTypesCaptionsAndHidesTheAdministratorMenu) {
    // The .txt default is made empty before construction, so .Bavardin must get an empty default;
    // the second window later sees "txtfile" there and copies it.
    EcrireCleSysteme(Racine::ClassesRoot, ".txt", "", "");
    TForm_Principale p;
    // Each DefaultIcon entry is expected to point at the running executable.
    const QString exe = QCoreApplication::applicationFilePath();
    const std::pair<const char*, QString> types[] = {
        {".rdv", "Bavardin_rdv"},
        {"Bavardin_rdv", "Bavardin : Fichier de rendez-vous"},
        {"Bavardin_rdv\\DefaultIcon", exe},
        {".BavardinSave", "Bavardin_Save"},
        {"Bavardin_Save", "Bavardin : Fichier de sauvegarde"},
        {"Bavardin_Save\\DefaultIcon", exe},
        {".Lang", "Bavardin_Lang"},
        {"Bavardin_Lang", "Bavardin : Fichier de langage"},
        {"Bavardin_Lang\\DefaultIcon", exe},
        {".Annuaire", "Bavardin_Annuaire"},
        {"Bavardin_Annuaire", "Bavardin : Fichier Annuaire"},
        {"Bavardin_Annuaire\\DefaultIcon", exe},
        {".Bavardin", ""},
    };
    // Each key's default value is compared in turn, and the streamed key names the entry that
    // failed.
    for (const auto& [cle, valeur] : types)
        EXPECT_EQ(LireCleSysteme(Racine::ClassesRoot, cle, ""), valeur) << cle;
    TRegistre r(Contexte().base());
    r.RootKey = Racine::ClassesRoot;
    // LireCleSysteme cannot tell an empty value from a missing one, so the key is opened directly
    // to prove that the value really exists.
    ASSERT_TRUE(r.OpenKey("\\.Bavardin", false));
    EXPECT_TRUE(r.ValueExists("")); // an empty default value, not a missing one

    EXPECT_EQ(p.objectName(), "Form_Principale");
    EXPECT_EQ(p.windowTitle(), "Bavardin");
    EXPECT_TRUE(p.windowFlags() & Qt::WindowStaysOnTopHint);
    // The About item carries the four-part version, while the bar caption below carries only the
    // first two parts.
    EXPECT_EQ(p.findChild<QAction*>("_PopupMenu_Apropos")->text(), "A propos d'Bavardin  V2.6.1.0");
    EXPECT_EQ(p.BcBarPopupMenu()->captionBarre(), "Bavardin  V2.6");
    EXPECT_FALSE(p.menuAdministrateur()->menuAction()->isVisible());
    // The popup image list holds 108 pictures, each 16 by 16 pixels.
    EXPECT_EQ(p.ImageList_Popup().size(), 108);
    EXPECT_EQ(p.ImageList_Popup()[0].size(), QSize(16, 16));
    // The tray icon has no menu until the start has ended.
    EXPECT_EQ(p.Tray()->contextMenu(), nullptr);
    // FinDemarrage is what hands the popup menu to the tray icon as its context menu.
    p.FinDemarrage();
    EXPECT_EQ(p.Tray()->contextMenu(), p.BcBarPopupMenu());

    EcrireCleSysteme(Racine::ClassesRoot, ".txt", "", "txtfile");
    // With the administrator flag set before construction, the new window shows the administrator
    // submenu.
    Contexte().EcrireBooleenInitial("Administrateur_systeme", true);
    TForm_Principale admin;
    EXPECT_TRUE(admin.menuAdministrateur()->menuAction()->isVisible());
    // .Bavardin now carries the .txt file class, so its default follows whatever .txt has at
    // creation time.
    EXPECT_EQ(LireCleSysteme(Racine::ClassesRoot, ".Bavardin", ""), "txtfile");
}

TEST_F(PrincipaleTest, EachOthelloCommandOpensAGameOfItsOwn) {
    TForm_Principale p;
    QAction* jeu = p.findChild<QAction*>("PopupMenu_JeuxOthello");
    ASSERT_NE(jeu, nullptr);
    EXPECT_TRUE(jeu->isVisible());
    // Two triggers must give two visible Othello windows, so the command never reuses a game that
    // is already open.
    jeu->trigger();
    jeu->trigger();
    QList<QWidget*> jeux;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Form_Othello" && w->isVisible())
            jeux << w;
    EXPECT_EQ(jeux.size(), 2);
    for (QWidget* w : jeux)
        w->close();
    // Closing only schedules deletion; delivering DeferredDelete destroys both windows so they do
    // not show up in later scans of the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PrincipaleTest, AnsweringModeAndTheStartAnnouncementOnTheLoopback) {
    QList<QByteArray> recus;
    TForm_Principale p;
    p.CreerFenetres(reseauBouclage());
    // Keeps only the command word of each datagram, which is the text before the first comma.
    QObject::connect(&p.chat()->pointUDP(), &TPointUDP::datagrammeRecu,
                     [&](const QByteArray& d, const QString&) { recus << d.left(d.indexOf(',')); });
    // Pumps events for about 150 ms (30 rounds of 5 ms) so the loopback datagrams arrive, then
    // returns what was collected and empties the list for the next step.
    auto attendre = [&] {
        for (int i = 0; i < 30; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return std::exchange(recus, {});
    };
    p.AnnoncerDemarrage();
    // The own entry, then its welcome and its announcement, which comes back and is welcomed.
    EXPECT_TRUE(p.chat()->presence().EstConnecte(NomOrdinateur()));
    // The own BIENVENUE, then the CONNEXION announcement, which comes back on the loopback and is
    // welcomed once more.
    EXPECT_EQ(attendre(), (QList<QByteArray>{"BIENVENUE", "CONNEXION", "BIENVENUE"}));
    EXPECT_EQ(p.BcBarPopupMenu()->actions().first()->text(), LireSurnom() + " sur " + NomOrdinateur());
    // Switching the answering mode on stores RepondeurActif, checks the menu item and broadcasts
    // REPONDEUR, which the own presence entry then takes as its state.
    p.BasculerRepondeur();
    EXPECT_TRUE(Contexte().LireBooleenInitial("RepondeurActif"));
    EXPECT_TRUE(p.findChild<QAction*>("PopupMenu_ModeRepondeur")->isChecked());
    EXPECT_EQ(attendre(), QList<QByteArray>{"REPONDEUR"});
    EXPECT_EQ(p.chat()->presence().machine(NomOrdinateur())->Etat, "REPONDEUR");
    // Switching it off announces the machine again with CONNEXION, which the window welcomes as at
    // start.
    p.BasculerRepondeur();
    EXPECT_EQ(attendre(), (QList<QByteArray>{"CONNEXION", "BIENVENUE"}));
    EXPECT_FALSE(Contexte().LireBooleenInitial("RepondeurActif"));
    // The people section follows the table when the menu opens after a change.
    p.chat()->presence().TraiterDatagramme("BIENVENUE,PC-AUTRE,Aaron,2", "198.18.0.3");
    EXPECT_TRUE(p.ConnectesModifies);
    emit p.BcBarPopupMenu()->aboutToShow();
    EXPECT_FALSE(p.ConnectesModifies);
    EXPECT_EQ(p.BcBarPopupMenu()->actions().first()->text(), "Aaron sur PC-AUTRE");
    // The orderly stop says goodbye, then closes the endpoint.
    p.ArreterServices(false);
    EXPECT_FALSE(p.chat()->pointUDP().actif());
    EXPECT_TRUE(p.chat()->presence().ListeConnectes().empty());
}

TEST_F(PrincipaleTest, ChefIsWrittenOnlyWhenEmpty) {
    TForm_Principale p;
    // The first call finds Chef empty and writes the expected machine name; the second finds a
    // value already there and leaves it alone.
    p.ControleDemarrage();
    EXPECT_EQ(Contexte().LireChaineInitiale("Chef"), "PC-QUIDAM");
    Contexte().EcrireChaineInitiale("Chef", "PC-BUREAU");
    p.ControleDemarrage();
    EXPECT_EQ(Contexte().LireChaineInitiale("Chef"), "PC-BUREAU");
}

TEST_F(PrincipaleTest, TheFirstStartWelcomesOnce) {
    // An empty value overrides the NON written in SetUp, so this start counts as the first.
    Contexte().EcrireChaineInitiale("PremierDemarrage", "");
    {
        TForm_Principale p;
        p.FinDemarrage();
        QMessageBox* b = bienvenue();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), "Boujour,\r\nPour bien démarrer avec Bavardin, je vous propose de choisir\r\n"
                             "l'image qui vous représentera auprès des autres utilisateurs.\r\n"
                             "Sélectionnez la dans la liste d'icones qui va s'ouvrir.");
        // Clicking OK must both record NON and open the preferences on the options tab, where the
        // user picks an icon.
        b->button(QMessageBox::Ok)->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(Contexte().LireChaineInitiale("PremierDemarrage"), "NON");
        // Then the preferences open where the icon is chosen.
        ASSERT_NE(p.preferences(), nullptr);
        EXPECT_EQ(
            p.preferences()->findChild<QTabWidget*>("PageControl_Preferences")->currentWidget()->objectName(),
            "TabSheet_Options");
    }
    // A second window starts with NON stored, so no welcome box is found.
    TForm_Principale p;
    p.FinDemarrage();
    EXPECT_EQ(bienvenue(), nullptr);
}

TEST_F(PrincipaleTest, PostedMessagesClearTheOpenFlags) {
    TForm_Principale p;
    const std::pair<MessagePoste, FenetreUnique> cas[] = {
        {WM_FIN_HORLOGE, FenetreUnique::Horloge},         {WM_FIN_FORUM, FenetreUnique::Forum},
        {WM_FIN_PREFERENCES, FenetreUnique::Preferences}, {WM_FIN_TELEPHONE, FenetreUnique::Telephone},
        {WM_FIN_APROPOS, FenetreUnique::Apropos},         {WM_FIN_CALENDRIER, FenetreUnique::Calendrier},
    };
    // For each posted end message, the matching open flag is set, the message is posted and
    // delivered, and the flag must be cleared again.
    for (auto [message, fenetre] : cas) {
        p.marquerOuverte(fenetre, true);
        PosterMessage(&p, message);
        QCoreApplication::processEvents();
        EXPECT_FALSE(p.ouverte(fenetre)) << message;
    }
    // Pins the numeric values of two posted message constants.
    EXPECT_EQ(int(WM_ORDRE_QUITTER), 1034);
    EXPECT_EQ(int(WM_FIN_ENVOI), 1125);
}

// The network's quit order ends the loop but leaves the answering flag and the saved post-it list
// as they were, unlike Quitter in the next test.
TEST_F(PrincipaleTest, TheNetworkOrderQuitsWithoutTouchingTheAnsweringMachineOrPostIts) {
    Contexte().EcrireBooleenInitial("RepondeurActif", true);
    Contexte().EcrireListe({"Courses"}, "PostIt", "Actifs");
    TForm_Principale p;
    EXPECT_TRUE(boucleSeTermine([&] { PosterMessage(&p, WM_ORDRE_QUITTER); }));
    EXPECT_TRUE(p.arretEnCours());
    EXPECT_TRUE(Contexte().LireBooleenInitial("RepondeurActif"));
    QStringList actifs;
    Contexte().LireListe(actifs, "PostIt", "Actifs");
    EXPECT_EQ(actifs, QStringList{"Courses"});
}

TEST_F(PrincipaleTest, QuitterTurnsTheAnsweringMachineOffAndSavesTheOpenPostIts) {
    Contexte().EcrireBooleenInitial("RepondeurActif", true);
    Contexte().EcrireListe({"Courses"}, "PostIt", "Actifs");
    TForm_Principale p;
    // Quitter switches the answering machine off and rewrites the active post-it list from the
    // open ones; since none is open, the list exists but is empty.
    EXPECT_TRUE(boucleSeTermine([&] { p.Quitter(); }));
    EXPECT_FALSE(Contexte().LireBooleenInitial("RepondeurActif"));
    QStringList actifs;
    EXPECT_TRUE(Contexte().LireListe(actifs, "PostIt", "Actifs"));
    EXPECT_TRUE(actifs.isEmpty()); // no post-it was open
    p.Quitter();                   // a second stop does nothing
}

TEST(TypesMime, WrittenOnceAndSkippedWhereTheFolderCannotBeWritten) {
    const QString donnees = testsupport::dossierMaison() + "/donnees";
    // Registration writes the XML declaration under mime/packages and a 48 px icon under
    // icons/hicolor, and reports success.
    ASSERT_TRUE(EnregistrerTypesMime(donnees));
    const QString xml = donnees + "/mime/packages/bavardin.xml";
    EXPECT_EQ(testsupport::lireFichier(xml), DeclarationMime());
    EXPECT_TRUE(QFile::exists(donnees + "/icons/hicolor/48x48/apps/bavardin.png"));
    EXPECT_TRUE(DeclarationMime().contains("<glob pattern=\"*.rdv\"/>"));
    // The package declares the same types for every user.
    EXPECT_EQ(testsupport::lireFichier(BAVARDIN_MIME_PAQUET), DeclarationMime());
    const QDateTime avant = QFileInfo(xml).lastModified();
    // The 20 ms pause makes a rewrite show a different modification time, so an equal time proves
    // the file was left as it was.
    QThread::msleep(20);
    ASSERT_TRUE(EnregistrerTypesMime(donnees));
    EXPECT_EQ(QFileInfo(xml).lastModified(), avant); // unchanged: not rewritten

    const QString fichier = testsupport::dossierMaison() + "/pas-un-dossier";
    // A regular file where the data folder should be makes registration fail and return false.
    ecrireFichierAtomique(fichier, "x");
    EXPECT_FALSE(EnregistrerTypesMime(fichier));
}

TEST_F(PrincipaleTest, TheMenuFollowsItsTableAndShowsWhatHasAHandler) {
    TForm_Principale p;
    QStringList noms, visibles;
    // Walks the menu depth first and records each action's name, using the submenu's object name
    // for submenu actions; only visible actions that are not separators go into the second list.
    std::function<void(QMenu*)> parcourir = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            const QString nom = a->menu() ? a->menu()->objectName() : a->objectName();
            noms << nom;
            if (a->isVisible() && !a->isSeparator())
                visibles << nom;
            if (a->menu())
                parcourir(a->menu());
        }
    };
    parcourir(p.BcBarPopupMenu());
    // The full table order, separators included; separators never appear in the visible list
    // below.
    EXPECT_EQ(noms, (QStringList{"_N7",
                                 "PopupMenu_EnvoiMultiple",
                                 "_N8",
                                 "PopupMenu_Messagerie",
                                 "PopupMenu_Forum",
                                 "PopupMenu_Courrier",
                                 "_N_Courrier",
                                 "_PopupMenu_NouveauCompte",
                                 "PopupMenu_Telephone",
                                 "PopupMenu_postIt",
                                 "_N_PostIt",
                                 "_PopupMenu_NouveauPostIt",
                                 "PopupMenu_ProchaineEcheance",
                                 "_N9",
                                 "PopupMenu_Configuration",
                                 "PopupMenu_Actualiserlesconnects",
                                 "_N2",
                                 "OuvrirleLogerror1",
                                 "Effacerlesmessagesdesanomalies1",
                                 "_N5",
                                 "PopupMenu_Importer",
                                 "PopupMenu_Exporter",
                                 "N2",
                                 "Forcerlamisejourdelapplication1",
                                 "_N13",
                                 "PopupMenu_Panneaudeconfiguration",
                                 "PopupMenu_AProposde",
                                 "PopupMenu_ModeRepondeur",
                                 "_N3",
                                 "Calendrier1",
                                 "Horloge1",
                                 "N1",
                                 "PopupMenu_JeuxOthello",
                                 "_PopupMenu_Apropos",
                                 "_PopupMenu_Administrateur",
                                 "Envoyerunmessageanonyme1",
                                 "N3",
                                 "_PopupMenu_sauver",
                                 "_PopupMenu_Virerquelquun",
                                 "_Viderlescachesdesmessages1",
                                 "_N14",
                                 "_PopupMenu_ForcerMAJ",
                                 "_N6",
                                 "PopupMenu_Quitter"}));
    // The answering machine's item is shown: it is the only way to the answering mode.
    EXPECT_EQ(visibles, (QStringList{"PopupMenu_EnvoiMultiple",
                                     "PopupMenu_Messagerie",
                                     "PopupMenu_Forum",
                                     "PopupMenu_Courrier",
                                     "_PopupMenu_NouveauCompte",
                                     "PopupMenu_Telephone",
                                     "PopupMenu_postIt",
                                     "_PopupMenu_NouveauPostIt",
                                     "PopupMenu_ProchaineEcheance",
                                     "PopupMenu_Configuration",
                                     "PopupMenu_Actualiserlesconnects",
                                     "OuvrirleLogerror1",
                                     "Effacerlesmessagesdesanomalies1",
                                     "PopupMenu_Importer",
                                     "PopupMenu_Exporter",
                                     "Forcerlamisejourdelapplication1",
                                     "PopupMenu_Panneaudeconfiguration",
                                     "PopupMenu_AProposde",
                                     "PopupMenu_ModeRepondeur",
                                     "Calendrier1",
                                     "Horloge1",
                                     "PopupMenu_JeuxOthello",
                                     "_PopupMenu_Apropos",
                                     "Envoyerunmessageanonyme1",
                                     "_PopupMenu_sauver",
                                     "_PopupMenu_Virerquelquun",
                                     "_Viderlescachesdesmessages1",
                                     "_PopupMenu_ForcerMAJ",
                                     "PopupMenu_Quitter"}));
    // The answering item is checkable, so its check mark reflects the mode after
    // BasculerRepondeur.
    EXPECT_TRUE(p.findChild<QAction*>("PopupMenu_ModeRepondeur")->isCheckable());
}

TEST_F(PrincipaleTest, ThePeopleSectionRemovesExactlyWhatItAdded) {
    TForm_Principale p;
    p.CreerFenetres(reseauBouclage());
    QMenu* menu = p.BcBarPopupMenu();
    // Another section with pictures at the top of the menu, as post-its or mail may add.
    QAction* autre = new QAction(QIcon(p.ImageList_Popup()[5]), "Autre section", menu);
    menu->insertAction(menu->actions().first(), autre);
    // Two machines arrive with the later one in alphabetical order first; the menu must list them
    // alphabetically, not in arrival order.
    p.chat()->presence().TraiterDatagramme("BIENVENUE,PC-B,Bruno,4", "198.18.0.3");
    p.chat()->presence().TraiterDatagramme("BIENVENUE,PC-A,Alice,2", "198.18.0.2");
    p.chat()->ConstruireMenuConnectes();
    // Building twice must still give exactly two entries, so a build replaces the previous section
    // instead of adding to it.
    p.chat()->ConstruireMenuConnectes();
    auto textes = [&] {
        QStringList t;
        for (QAction* a : menu->actions().mid(0, 3))
            t << a->text();
        return t;
    };
    EXPECT_EQ(textes(), (QStringList{"Autre section", "Alice sur PC-A", "Bruno sur PC-B"}));
    EXPECT_EQ(menu->actions()[1]->property("image").toInt(), 0);
    // Each entry carries image 0 as a property and, as its data, the machine's index in the
    // presence table.
    EXPECT_EQ(menu->actions()[1]->data().toInt(), p.chat()->presence().indexMachine("PC-A"));
    // Removal takes out only the people entries: the foreign action stays first, and the menu's
    // own separator _N7 follows it.
    p.chat()->RetirerMenuConnectes();
    EXPECT_EQ(menu->actions()[0], autre);
    EXPECT_EQ(menu->actions()[1]->objectName(), "_N7");
    // A click on an entry addresses the composer to that machine.
    p.chat()->ConstruireMenuConnectes();
    // The third action is the second machine's entry; triggering it addresses the composer to that
    // machine and shows the chat window.
    menu->actions()[2]->trigger();
    EXPECT_EQ(p.chat()->MachineDestinataire(), "PC-B");
    EXPECT_EQ(p.chat()->SurnomDestinataire(), "Bruno");
    EXPECT_TRUE(p.chat()->isVisible());
    p.chat()->hide();
}

TEST_F(PrincipaleTest, WhenTheSessionQuitsTheApplicationItStopsInOrder) {
    // The logout quits the event loop from outside: the same goodbye as "Quitter".
    Contexte().EcrireBooleenInitial("RepondeurActif", true);
    TForm_Principale p;
    p.CreerFenetres(reseauBouclage());
    // A plain quit of the application still takes the window's stop path: the answering flag is
    // turned off and the endpoint is closed.
    EXPECT_TRUE(boucleSeTermine([] { QCoreApplication::quit(); }));
    EXPECT_TRUE(p.arretEnCours());
    EXPECT_FALSE(Contexte().LireBooleenInitial("RepondeurActif"));
    EXPECT_FALSE(p.chat()->pointUDP().actif());
}

TEST_F(PrincipaleTest, ATrayWithoutDoubleClickActsOnItsSingleActivation) {
    // A private session bus with a StatusNotifier host, as current panels have.
    QProcess bus;
    // --print-address=1 makes the daemon write its bus address on standard output, and the first
    // line is read back as the address.
    bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(bus.waitForReadyRead(5000)) << "dbus-daemon did not start";
    const QByteArray adresse = bus.readLine().trimmed();
    const QByteArray ancienne = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The window's session connection is pointed at the private bus; the previous value is
    // restored at the end.
    qputenv("DBUS_SESSION_BUS_ADDRESS", adresse);
    {
        // A separate named connection plays the panel, owning the watcher service and exporting
        // the witness object's property.
        QDBusConnection hote = QDBusConnection::connectToBus(QString::fromUtf8(adresse), "hote-essai");
        ASSERT_TRUE(hote.isConnected());
        TemoinStatusNotifier temoin;
        ASSERT_TRUE(hote.registerService("org.kde.StatusNotifierWatcher"));
        ASSERT_TRUE(
            hote.registerObject("/StatusNotifierWatcher", &temoin, QDBusConnection::ExportAllProperties));

        // One window per pass, first with no host registered and then with one, each built after
        // the flag is set.
        for (const bool hoteInscrit : {false, true}) {
            temoin.inscrit = hoteInscrit;
            TForm_Principale p;
            p.FinDemarrage();
            QElapsedTimer t;
            t.start();
            // The property query is asynchronous, so events are pumped for at most 5 s until the
            // tray area reports an answer.
            while (!p.zoneNotification().repondu() && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_TRUE(p.zoneNotification().repondu());
            // Single-click mode is chosen only when the panel reports a registered host.
            EXPECT_EQ(p.zoneNotification().sansDoubleClic(), hoteInscrit);
            p.Notifications().AjouterAlerte(1); // a mail waits: state 3
            ASSERT_EQ(p.Notifications().EtatAlerte(), 3);
            // A single activation clears the waiting-mail alert only in single-click mode; the
            // double click that follows clears it in both modes.
            emit p.Tray()->activated(QSystemTrayIcon::Trigger);
            EXPECT_EQ(p.Notifications().EtatAlerte(), hoteInscrit ? 0 : 3) << hoteInscrit;
            emit p.Tray()->activated(QSystemTrayIcon::DoubleClick);
            EXPECT_EQ(p.Notifications().EtatAlerte(), 0);
            // Closes any message box the activations opened before the window is destroyed.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w))
                    w->close();
        }
        // The object is unregistered and the connection dropped before the environment is restored
        // and the daemon killed.
        hote.unregisterObject("/StatusNotifierWatcher");
    }
    QDBusConnection::disconnectFromBus("hote-essai");
    qputenv("DBUS_SESSION_BUS_ADDRESS", ancienne);
    bus.kill();
    bus.waitForFinished();
}

#include "test_principale.moc"

namespace {

// A main window whose desktop "open" only records: no updater or editor is ever started.
struct Enregistree {
    // A non-owning pointer to the fake, which stays valid only while p, its new owner, lives.
    FakeBureau* bureau = nullptr;
    std::unique_ptr<TForm_Principale> p;
    Enregistree() {
        auto b = std::make_unique<FakeBureau>();
        bureau = b.get();
        // The window takes ownership of the fake desktop, so every "open" it issues ends up in
        // bureau->ouverts.
        p = std::make_unique<TForm_Principale>(std::move(b));
    }
};

QString majAttendu() {
    // The updater is expected beside the running test executable, and this path is what a
    // hand-over opens.
    return QCoreApplication::applicationDirPath() + "/BavardinMAJ";
}

} // namespace

TEST_F(PrincipaleTest, TheStartHandsOverOnlyForAnotherCopyNotRefusedBefore) {
    const QString dossier = testsupport::dossierMaison() + "/maj";
    QDir().mkpath(dossier);
    const struct {
        const char* cas;
        bool verifier;
        QByteArray copie; // empty: no copy in the folder; "@" stands for the record's marker
        const char* refusee;
        bool passeLaMain;
    } cas[] = {
        {"verification desactivee", false, "@2.6.1.1;", "", false},
        {"pas de copie", true, {}, "", false},
        {"meme version", true, "x @2.6.1.0; y", "", false},
        {"construction differente", true, "@2.6.1.1;", "", true},
        {"plus ancienne", true, "@2.5.0.0;", "", true},
        {"sans enregistrement", true, "#!/bin/sh", "", true},
        {"refusee par le programme de mise a jour", true, "#!/bin/sh", "Version Inconnue", false},
        {"une autre que la refusee", true, "@2.7.0.0;", " V2.6.9.0", true},
    };
    for (const auto& c : cas) {
        // Removes the previous case's copy, so a case without a copy really finds none.
        QFile::remove(dossier + "/Bavardin");
        if (!c.copie.isEmpty())
            // Spelt at run time: the marker must not appear in this test's own file.
            testsupport::ecrireFichier(
                dossier + "/Bavardin",
                QByteArray(c.copie).replace("@", QByteArray("bavardin_version_record:").toUpper()));
        Contexte().EcrireBooleenInitial("CheckBox_MAJ", c.verifier);
        Contexte().EcrireChaineInitiale("Edit_RepertoireMAJ", dossier);
        // MiseAJourRefusee holds the version the user turned down earlier.
        Contexte().EcrireChaineInitiale("MiseAJourRefusee", c.refusee);
        Enregistree e;
        // ControleDemarrage returns false exactly when it hands over, and the updater is then the
        // only path opened.
        EXPECT_EQ(e.p->ControleDemarrage(), !c.passeLaMain) << c.cas;
        EXPECT_EQ(e.bureau->ouverts, c.passeLaMain ? QStringList{majAttendu()} : QStringList{}) << c.cas;
    }
}

TEST_F(PrincipaleTest, AnUpdateOrderStopsOnceKeepsTheMessagesAndStartsOneUpdater) {
    // With chat messages not to be kept, an ordinary stop would drop the received message.
    Contexte().EcrireBooleenInitial("ConserverMessagesChat", false);
    Enregistree e;
    e.p->CreerFenetres(reseauBouclage());
    e.p->chat()->AjouterMessageRecu(false, false, "{\\rtf1 gardé}", "Bruno", "PosteB", "");
    EXPECT_TRUE(boucleSeTermine([&] {
        PosterMessage(e.p.get(), WM_ORDRE_MAJ);
        // Two update orders followed by a quit must start the updater only once and end the loop.
        PosterMessage(e.p.get(), WM_ORDRE_MAJ);
        PosterMessage(e.p.get(), WM_ORDRE_QUITTER);
    }));
    // Delivers whatever the stop left posted, so any second updater start would be recorded before
    // the check.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(e.bureau->ouverts, QStringList{majAttendu()});
    // The one received message is still in the message tree after the update stop; the cache and
    // the tree are removed afterwards so they do not reach other tests.
    EXPECT_EQ(LireArbre(DossierMessages()).noeuds.size(), 1);
    ViderCacheMessages(DossierMessages());
    SupprimerArbre(DossierMessages());
}

TEST_F(PrincipaleTest, ACommandDropsWhatIsLeftWhenTheProgramStopsDuringItsBox) {
    Contexte().EcrireBooleenInitial("ConserverMessagesChat", false);
    Enregistree e;
    e.p->CreerFenetres(reseauBouclage());
    // Counts every input box that shows, even one whose loop would end at once; the network's
    // quit order comes while the first one waits.
    struct Compteur : QObject {
        std::function<void()> pendantLaPremiere;
        QStringList invites;
        // Counts every shown input dialog by its label text, and on the first one posts the
        // network quit order with a zero delay while the dialog waits.
        bool eventFilter(QObject* o, QEvent* ev) override {
            if (auto* d = qobject_cast<QInputDialog*>(o); d && ev->type() == QEvent::Show) {
                invites << d->labelText();
                if (invites.size() == 1)
                    QTimer::singleShot(0, pendantLaPremiere);
            }
            // Returning false lets every event continue to its target, so the dialogs behave as
            // usual.
            return false;
        }
    } compteur;
    compteur.pendantLaPremiere = [&] { PosterMessage(e.p.get(), WM_ORDRE_QUITTER); };
    qApp->installEventFilter(&compteur);
    // As in the program: the command runs from the main event loop, which the order ends.
    EXPECT_TRUE(boucleSeTermine([&] { e.p->MessageAnonyme(); }));
    qApp->removeEventFilter(&compteur);
    // Only the first prompt was ever shown: once the stop began, the command dropped its remaining
    // boxes.
    EXPECT_EQ(compteur.invites, QStringList{"De quelle machine ecrivez vous ?"});
    EXPECT_TRUE(e.p->arretEnCours());
}

TEST_F(PrincipaleTest, PreferencesOpenOnceAndTheirOkSetsTheMailPaceAndTheLanguageAtOnce) {
    Enregistree e;
    TForm_Principale& p = *e.p;
    p.CreerFenetres(reseauBouclage());
    p.OuvrirForum();
    p.PanneauConfiguration();
    QPointer<TForm_Preferences> d = p.preferences();
    ASSERT_NE(d, nullptr);
    // Refused while the preferences are open, so the same dialog instance remains.
    p.NouveauPostIt(); // refused: one dialog at a time
    EXPECT_EQ(p.preferences(), d);
    d->findChild<QCheckBox*>("CheckBox_FrequenceVerification")->setChecked(true);
    d->findChild<QSpinBox*>("Edit_MessagerieTemps")->setValue(15);
    d->Button_OKClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // OK schedules the dialog's deletion; delivering the deferred deletes and then the events
    // posted to the window destroys it and applies its settings, so the QPointer turns null.
    QCoreApplication::sendPostedEvents(&p);
    EXPECT_EQ(d, nullptr);
    // 15 minutes are 900,000 ms.
    EXPECT_EQ(p.minuterieCourrier().interval(), 15 * 60000);
    EXPECT_TRUE(p.minuterieCourrier().isActive());
    EXPECT_EQ(p.findChild<QMenu*>("PopupMenu_Courrier")->title(), "EMail (15 mn)");

    // English, from a language file beside the program: the open windows and the menu follow.
    ASSERT_TRUE(QFile::copy(BAVARDIN_ANGLAIS, DossierProgramme() + "Anglais.lang"));
    Traduction().ListerLangages(Traduction().Langages);
    // Opening the preferences from the new-account command selects the POP tab and stops the mail
    // timer until the dialog closes.
    p.NouveauCompte();
    d = p.preferences();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QTabWidget*>("PageControl_Preferences")->currentWidget()->objectName(),
              "TabSheet_POP");
    EXPECT_FALSE(p.minuterieCourrier().isActive()); // paused while the dialog is open
    // Row 0 is the copied file's language, whose name fills the edit field.
    d->findChild<QListWidget*>("ListBox_langage")->setCurrentRow(0);
    EXPECT_EQ(d->findChild<QLineEdit*>("Edit_langage")->text(), "Anglais");
    d->Button_OKClick();
    // OK applies the language at once to the menu and to the forum window that is already open.
    EXPECT_EQ(p.findChild<QAction*>("PopupMenu_Quitter")->text(), "Quit");
    EXPECT_EQ(p.forum()->findChild<QPushButton*>("Button_Envoyer")->text(), "Send");
    EXPECT_EQ(p.findChild<QAction*>("_PopupMenu_NouveauPostIt")->text(), "New Post-It");
    EXPECT_TRUE(p.minuterieCourrier().isActive());

    // Back to the built-in French for the other tests.
    QFile::remove(DossierProgramme() + "Anglais.lang");
    Traduction().ListerLangages(Traduction().Langages);
    // Removing the file, rescanning and loading an empty selection restores the built-in French
    // texts.
    Traduction().ChargerTexte({});
}

TEST_F(PrincipaleTest, TheMailSubmenuListsTheAccountsAndThePaceWaitsForTheMailboxWindow) {
    Enregistree e;
    TForm_Principale& p = *e.p;
    auto* courrier = p.findChild<QMenu*>("PopupMenu_Courrier");
    auto textes = [&] {
        QStringList t;
        for (QAction* a : courrier->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isChecked() ? "*" : ""));
        return t;
    };
    // AvantMenu rebuilds the mail submenu from the settings; with no account, only the separator
    // and the new-account item are left.
    p.AvantMenu();
    EXPECT_EQ(textes(), QStringList({"-", "Nouveau compte de messagerie"}));
    reglages::EmailLibelle.ecrire({"Maison", "Bureau", "Club"});
    reglages::EmailHote.ecrire({"a.example", "b.example", "c.example"});
    reglages::Edit_LibelleCompte.ecrire("Bureau");
    reglages::Edit_MessagerieTemps.ecrire("15");
    reglages::CheckBox_FrequenceVerification.ecrire(true);
    p.AvantMenu();
    // Each account gets an item, the current one is checked, and "Tous les comptes" is added only
    // when accounts exist.
    EXPECT_EQ(textes(), QStringList({"Maison", "Bureau*", "Club", "Tous les comptes", "-",
                                     "Nouveau compte de messagerie"}));
    // The title names the current account and the checking pace in minutes.
    EXPECT_EQ(courrier->title(), "EMail (Bureau) : 15 mn");
    // Rebuilt, not added to.
    p.AvantMenu();
    EXPECT_EQ(textes().size(), 6);

    // While the mailbox window is open, the preferences' OK leaves the pace stopped.
    static_cast<IProprietaireAlertes&>(p).AfficherMessagerie();
    ASSERT_TRUE(p.messageriePop()->isVisible());
    p.PanneauConfiguration();
    p.preferences()->findChild<QCheckBox*>("CheckBox_FrequenceVerification")->setChecked(true);
    p.preferences()->Button_OKClick();
    // With the mailbox window open, the preferences' OK leaves the timer stopped; closing the
    // mailbox is what restarts it.
    EXPECT_FALSE(p.minuterieCourrier().isActive());
    p.messageriePop()->Button_FermerLireMailClick();
    EXPECT_TRUE(p.minuterieCourrier().isActive());
}
