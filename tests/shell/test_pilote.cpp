#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "shell/Pilote.h"
#include "shell/U_Principale.h"
#include "shell/base/UFormBavardin.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with one control of each kind the driver reaches.
class TForm_Pilotee final : public TForm_Bavardin {
public:
    TForm_Pilotee() : TForm_Bavardin("Form_Pilotee") {
        auto* l = new QVBoxLayout(Client());
        auto ajouter = [&](QWidget* w, const char* nom) {
            w->setObjectName(nom);
            l->addWidget(w);
        };
        ajouter(bouton = new QPushButton("&Envoyer"), "Button_Envoyer");
        ajouter(grise = new QPushButton("Grisé"), "Button_Grise");
        grise->setEnabled(false);
        ajouter(coche = new QCheckBox("Son"), "CheckBox_Son");
        ajouter(saisie = new QLineEdit, "Edit_Nom");
        ajouter(choix = new QComboBox, "ComboBox_Choix");
        choix->addItems({"un", "deux", "trois"});
        ajouter(liste = new QListWidget, "ListView_Noms");
        for (const char* n : {"Anne", "Luc\tTab"}) {
            auto* i = new QListWidgetItem(n, liste);
            i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
            i->setCheckState(Qt::Unchecked);
        }
        liste->item(1)->setCheckState(Qt::Checked);
        liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
        QObject::connect(liste, &QListWidget::itemClicked,
                         [this](QListWidgetItem* i) { lignesCliquees << i->text(); });
        QObject::connect(liste, &QListWidget::itemDoubleClicked,
                         [this](QListWidgetItem* i) { lignesDoubleCliquees << i->text(); });
        ajouter(texte = new QTextEdit, "RichEdit_Message");
        ajouter(onglets = new QTabWidget, "PageControl");
        onglets->addTab(new QWidget, "&Reçus");
        onglets->addTab(new QWidget, "Envoi multiple");
        QObject::connect(bouton, &QPushButton::clicked, [this] { ++clics; });
        QObject::connect(saisie, &QLineEdit::textEdited, [this](const QString& t) { edite = t; });
        auto* raccourci = new QShortcut(QKeySequence("Ctrl+Return"), texte);
        raccourci->setContext(Qt::WidgetShortcut);
        QObject::connect(raccourci, &QShortcut::activated, [this] { ++envois; });
        FormCreate();
    }
    QPushButton *bouton, *grise;
    QCheckBox* coche;
    QLineEdit* saisie;
    QComboBox* choix;
    QListWidget* liste;
    QTextEdit* texte;
    QTabWidget* onglets;
    int clics = 0;
    int envois = 0;
    QString edite;
    QStringList lignesCliquees, lignesDoubleCliquees;
};

struct PiloteTest : ::testing::Test {
    std::unique_ptr<TForm_Principale> principale;
    std::unique_ptr<TPilote> pilote;

    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        Contexte().EcrireChaineInitiale("PremierDemarrage", "NON");
        principale = std::make_unique<TForm_Principale>();
        pilote = std::make_unique<TPilote>(*principale, true);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != principale.get())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The answer's lines, the final one included.
    QStringList demander(const QString& ligne) {
        return QString::fromUtf8(pilote->repondre(ligne.toUtf8())).split('\n', Qt::SkipEmptyParts);
    }
    // Runs what the driver queued.
    static void laisserAgir() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(PiloteTest, ReadingVerbsAnswerAlwaysAndActingOnesOnlyWhenAllowed) {
    EXPECT_EQ(demander("ping"), QStringList{"ok"});
    EXPECT_EQ(demander("connectes"), QStringList{"ok"}); // no messaging window yet
    EXPECT_EQ(demander("alertes"),
              (QStringList{"etat\t0", "icone\t0", "infobulle\t", "texte\t", "file\t", "ok"}));
    principale->Notifications().TexteAlerte = "Zoé\tet\\Luc";
    principale->Notifications().AjouterAlerte(1);
    principale->Notifications().AjouterAlerte(2);
    const QStringList a = demander("alertes");
    EXPECT_EQ(a[0], "etat\t3");
    EXPECT_EQ(a[2], "infobulle\tVous avez un mail.");
    EXPECT_EQ(a[3], "texte\tZoé\\tet\\\\Luc"); // TAB and backslash escaped
    EXPECT_EQ(a[4], "file\t1,2");

    auto* boite = new QMessageBox(QMessageBox::Information, "Bavardin", "Ligne 1\r\nLigne 2");
    boite->setObjectName("_Boite");
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->show();
    EXPECT_TRUE(demander("fenetres").contains("_Boite\tQMessageBox\tBavardin\tLigne 1\\r\\nLigne 2"));

    EXPECT_EQ(demander("inconnu\tx").value(0), "erreur\tdemande inconnue : inconnu");
    TPilote lecteur(*principale, false);
    for (const char* verbe :
         {"menu", "action\tPopupMenu_Quitter", "double-clic", "lire\tForm_Pilotee\tEdit_Nom"})
        EXPECT_TRUE(lecteur.repondre(verbe).startsWith("erreur\tpilotage désactivé")) << verbe;
    EXPECT_EQ(lecteur.repondre("ping"), "ok\n");
}

TEST_F(PiloteTest, TheMenuIsListedAfterItsRebuildAndItsItemsTriggered) {
    const QStringList menu = demander("menu");
    EXPECT_EQ(menu.first(), "0\t_N7\t\t1\t1\t0\t-1");
    EXPECT_TRUE(menu.contains("0\tPopupMenu_AProposde\tEn plus...\t1\t1\t0\t-1"));
    EXPECT_TRUE(menu.contains("1\tPopupMenu_JeuxOthello\tOthellbavardin...\t1\t1\t0\t-1"));
    // Qt disables what it hides, so that no shortcut reaches it.
    EXPECT_TRUE(menu.contains("0\t_PopupMenu_Administrateur\tAdministrateur système\t0\t0\t0\t-1"));
    EXPECT_EQ(menu.last(), "ok");
    EXPECT_EQ(menu[menu.size() - 2], "0\tPopupMenu_Quitter\tQuitter\t1\t1\t0\t-1");

    EXPECT_EQ(demander("action\tOthellbavardin..."), QStringList{"ok"}); // by its text
    laisserAgir();
    EXPECT_EQ(demander("fenetres").filter(QRegularExpression("^Form_Othello\t")).size(), 1);
    EXPECT_TRUE(demander("action\tEnvoyerunmessageanonyme1").value(0).startsWith("erreur\tarticle caché"));
    EXPECT_TRUE(
        demander("action\tPopupMenu_Configuration").value(0).startsWith("erreur\tc'est un sous-menu"));
    EXPECT_TRUE(demander("action\tNulle part").value(0).startsWith("erreur\tarticle de menu introuvable"));
}

TEST_F(PiloteTest, ControlsAreReadTypedClickedAndSelectedByName) {
    auto* f = new TForm_Pilotee;
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    EXPECT_EQ(demander("cliquer\tForm_Pilotee\tButton_Envoyer"), QStringList{"ok"});
    EXPECT_EQ(f->clics, 0) << "queued: it runs from the event loop";
    laisserAgir();
    EXPECT_EQ(f->clics, 1);
    EXPECT_TRUE(demander("cliquer\tForm_Pilotee\tButton_Grise")
                    .value(0)
                    .startsWith("erreur\tcontrôle caché ou grisé"));
    EXPECT_TRUE(demander("cliquer\tForm_Absente\tX").value(0).startsWith("erreur\tfenêtre introuvable"));
    EXPECT_TRUE(demander("cliquer\tForm_Pilotee\tX").value(0).startsWith("erreur\tcontrôle introuvable"));

    demander("cliquer\tForm_Pilotee\tCheckBox_Son");
    demander("saisir\tForm_Pilotee\tEdit_Nom\tLéa Dupont");
    demander("saisir\tForm_Pilotee\tRichEdit_Message\tBonjour");
    demander("selectionner\tForm_Pilotee\tComboBox_Choix\ttrois");
    demander("selectionner\tForm_Pilotee\tListView_Noms\t1");
    demander("selectionner\tForm_Pilotee\tPageControl\tEnvoi multiple");
    laisserAgir();
    EXPECT_EQ(demander("lire\tForm_Pilotee\tCheckBox_Son"), (QStringList{"1", "ok"}));
    EXPECT_EQ(demander("lire\tForm_Pilotee\tEdit_Nom"), (QStringList{"Léa Dupont", "ok"}));
    EXPECT_EQ(f->edite, "Léa Dupont") << "typed as a person types";
    EXPECT_EQ(demander("lire\tForm_Pilotee\tComboBox_Choix"), (QStringList{"trois", "ok"}));
    EXPECT_EQ(demander("lire\tForm_Pilotee\tListView_Noms"),
              (QStringList{"0\t0\t0\tAnne", "1\t1\t0\tLuc\\tTab", "ok"}));
    EXPECT_EQ(demander("lire\tForm_Pilotee\tPageControl"), (QStringList{"Envoi multiple", "ok"}));
    EXPECT_TRUE(demander("selectionner\tForm_Pilotee\tComboBox_Choix\tquatre").value(0).startsWith("erreur"));

    // Rows are clicked as the mouse clicks them: alone, added with Ctrl, or double-clicked.
    demander("selectionner\tForm_Pilotee\tListView_Noms\tAnne\tajouter");
    laisserAgir();
    EXPECT_EQ(demander("lire\tForm_Pilotee\tListView_Noms"),
              (QStringList{"0\t1\t0\tAnne", "1\t1\t0\tLuc\\tTab", "ok"}));
    demander("double-clic\tForm_Pilotee\tListView_Noms\t1");
    laisserAgir();
    EXPECT_EQ(demander("lire\tForm_Pilotee\tListView_Noms"),
              (QStringList{"0\t0\t0\tAnne", "1\t1\t0\tLuc\\tTab", "ok"}));
    EXPECT_EQ(f->lignesCliquees, (QStringList{"Luc\tTab", "Anne", "Luc\tTab"}));
    EXPECT_EQ(f->lignesDoubleCliquees, QStringList{"Luc\tTab"});
    EXPECT_TRUE(demander("double-clic\tForm_Pilotee\tListView_Noms\t7").value(0).startsWith("erreur"));
    EXPECT_TRUE(demander("double-clic\tForm_Pilotee\tEdit_Nom\t0").value(0).startsWith("erreur"));

    // Keys go through the shortcuts first, as typed keys do.
    demander("selectionner\tForm_Pilotee\tPageControl\t0");
    demander("saisir\tForm_Pilotee\tRichEdit_Message\tBonjour\\nà tous");
    demander("touche\tForm_Pilotee\tRichEdit_Message\tCtrl+Return");
    laisserAgir();
    EXPECT_EQ(f->envois, 1);
    EXPECT_EQ(demander("lire\tForm_Pilotee\tRichEdit_Message"), (QStringList{"Bonjour", "à tous", "ok"}));
    demander("touche\tForm_Pilotee\tEdit_Nom\tEnd");
    demander("touche\tForm_Pilotee\tEdit_Nom\tX");
    laisserAgir();
    EXPECT_EQ(demander("lire\tForm_Pilotee\tEdit_Nom").value(0), "Léa Dupontx");
    EXPECT_TRUE(demander("touche\tForm_Pilotee\tEdit_Nom\t").value(0).startsWith("erreur\ttouche inconnue"));
}

TEST_F(PiloteTest, TheFrontBoxIsAnsweredWithItsEntryAndAButton) {
    EXPECT_EQ(demander("dialogue\tOK").value(0), "erreur\taucune boîte de dialogue ouverte");
    QString recu;
    auto* question = new QInputDialog;
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setObjectName("_Question");
    question->setLabelText("Quel est votre message ?");
    QObject::connect(question, &QInputDialog::textValueSelected, [&](const QString& t) { recu = t; });
    question->open();
    EXPECT_TRUE(
        demander("fenetres")
            .contains("_Question\tQInputDialog\t" + question->windowTitle() + "\tQuel est votre message ?"));
    EXPECT_EQ(demander("dialogue\tOK\tBonjour à tous"), QStringList{"ok"});
    laisserAgir();
    EXPECT_EQ(recu, "Bonjour à tous");

    auto* boite = new QMessageBox(QMessageBox::Warning, "Bavardin", "Voulez-vous continuer ?");
    boite->setAttribute(Qt::WA_DeleteOnClose);
    QAbstractButton* oui = boite->addButton("&Oui", QMessageBox::YesRole);
    boite->addButton("&Non", QMessageBox::NoRole);
    boite->open();
    EXPECT_TRUE(
        demander("dialogue\tOui\tdu texte").value(0).startsWith("erreur\tcette boîte n'a pas de zone"));
    EXPECT_EQ(demander("dialogue\tPeut-être").value(0),
              "erreur\tbouton introuvable : Peut-être (boutons : Oui, Non)");
    QAbstractButton* choisi = nullptr;
    QObject::connect(boite, &QMessageBox::buttonClicked, [&](QAbstractButton* b) { choisi = b; });
    EXPECT_EQ(demander("dialogue\tOui"), QStringList{"ok"});
    laisserAgir();
    EXPECT_EQ(choisi, oui);
}

TEST_F(PiloteTest, TheLoopProbeGivesTheLongestStallSinceTheLastReading) {
    EXPECT_EQ(demander("boucle"), (QStringList{"ecart\t0", "ok"}));
    // A handler that holds the event loop 40 ms, between two turns of it.
    QTimer::singleShot(0, [] { QThread::msleep(40); });
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const QStringList r = demander("boucle");
    ASSERT_EQ(r.size(), 2);
    ASSERT_TRUE(r[0].startsWith("ecart\t"));
    EXPECT_GE(r[0].mid(6).toInt(), 40);
    EXPECT_EQ(demander("boucle\tarreter"), QStringList{"ok"});
    // Stopped, the next reading starts afresh.
    EXPECT_EQ(demander("boucle"), (QStringList{"ecart\t0", "ok"}));
    TPilote lecteur(*principale, false);
    EXPECT_TRUE(lecteur.repondre("boucle").startsWith("erreur\tpilotage désactivé"));
}
