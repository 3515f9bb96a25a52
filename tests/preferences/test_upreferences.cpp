#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "preferences/UPreferences.h"
#include "shell/base/MessagesPostes.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace r = reglages;

namespace {

struct HoteEssai final : IHotePreferences {
    QStringList appels;
    void suspendreMessagerie() override { appels << "suspendre"; }
    void reglerMessagerie(bool actif, int minutes) override {
        appels << QStringLiteral("messagerie %1 %2").arg(actif).arg(minutes);
    }
    void annoncerIcone() override { appels << "icone"; }
    void choisirLangage(const QString& nom) override { appels << "langage " + nom; }
    void lancementAutomatique(bool actif) override { appels << QStringLiteral("lancement %1").arg(actif); }
};

struct UPreferencesTest : ::testing::Test {
    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
    }
    void TearDown() override {
        delete dialogue.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TForm_Preferences& ouvrir(TForm_Preferences::Page page = TForm_Preferences::Divers) {
        delete dialogue.data();
        dialogue = new TForm_Preferences(principale, hote, page);
        dialogue->show();
        return *dialogue;
    }
    template <class W> W* c(const char* nom) {
        W* w = dialogue->findChild<W*>(QLatin1String(nom));
        EXPECT_NE(w, nullptr) << nom;
        return w;
    }
    void cliquer(const char* nom) { c<QAbstractButton>(nom)->click(); }
    QMessageBox* boite(const char* nom) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->objectName() == nom && b->isVisible())
                return b;
        return nullptr;
    }

    PrincipaleEssai principale;
    HoteEssai hote;
    QPointer<TForm_Preferences> dialogue;
};

} // namespace

TEST_F(UPreferencesTest, AFirstOpeningShowsTheDefaultsOnTheAskedPage) {
    ouvrir(TForm_Preferences::PostIt);
    EXPECT_EQ(c<QTabWidget>("PageControl_Preferences")->currentWidget()->objectName(), "TabSheet_PostIt");
    EXPECT_EQ(c<QSpinBox>("Edit_MessagerieTemps")->value(), 1);
    for (const char* taux :
         {"UpDown_PostItTransparent", "UpDown_HorlogeTransparent", "UpDown_ImageTransparent"})
        EXPECT_EQ(c<QSpinBox>(taux)->value(), 250) << taux;
    EXPECT_EQ(c<QLineEdit>("Edit_PortServeur")->text(), "110");
    EXPECT_TRUE(c<QListWidget>("ListView_Personnage")->selectedItems().isEmpty());
    EXPECT_EQ(c<QListWidget>("ListView_Personnage")->count(), 105);
    EXPECT_EQ(c<QListWidget>("ListView_Personnage")->item(0)->text(), "1");
    EXPECT_TRUE(c<QListWidget>("ListBox_langage")->selectedItems().isEmpty());
    EXPECT_EQ(c<QLineEdit>("Edit_langage")->text(), "");
    EXPECT_EQ(c<QLineEdit>("Edit_Surnom")->text(), NomUtilisateurWindows());
    EXPECT_EQ(hote.appels, QStringList{"suspendre"});
    EXPECT_EQ(dialogue->windowTitle(), "Bavardin - Panneau de configuration");
    // The enabling rules follow their boxes.
    EXPECT_FALSE(c<QWidget>("_Edit_SonMessage")->isEnabled());
    EXPECT_FALSE(c<QWidget>("_EncartaButton_RV")->isEnabled());
    cliquer("CheckBox_Son");
    EXPECT_TRUE(c<QWidget>("_Edit_SonMessage")->isEnabled());
    EXPECT_TRUE(c<QWidget>("Label_SonPOP")->isEnabled());
    EXPECT_FALSE(c<QWidget>("CheckBox_UtiliserIconeperso")->isEnabled());
    cliquer("CheckBox_UtiliserImages");
    EXPECT_TRUE(c<QWidget>("CheckBox_UtiliserIconeperso")->isEnabled());
}

TEST_F(UPreferencesTest, TheFirstIconStoresThreeAndIsSelectedAgainWithItsPreview) {
    ouvrir(TForm_Preferences::Options);
    c<QListWidget>("ListView_Personnage")->setCurrentRow(0);
    EXPECT_EQ(c<QLabel>("Image1")->pixmap().size(), QSize(64, 64));
    EXPECT_EQ(c<QLabel>("Image1")->pixmap().toImage().pixelColor(10, 10), QColor::fromRgb(3, 0, 0));
    cliquer("Button_OK");
    EXPECT_EQ(r::ChoixPersonnage.lire(), "3");
    EXPECT_TRUE(hote.appels.contains("icone"));

    ouvrir();
    EXPECT_EQ(c<QListWidget>("ListView_Personnage")->currentRow(), 0);
    // A stored choice beyond the list, below 3 or not a number selects nothing.
    for (const char* choix : {"108", "2", "x"}) {
        r::ChoixPersonnage.ecrire(choix);
        ouvrir();
        EXPECT_TRUE(c<QListWidget>("ListView_Personnage")->selectedItems().isEmpty()) << choix;
        cliquer("Button_OK");
        EXPECT_EQ(r::ChoixPersonnage.lire(), choix); // kept as it was
    }
}

TEST_F(UPreferencesTest, PostItNamesAreUniqueWhateverTheCaseAndTicksDecideWhichOpen) {
    ouvrir(TForm_Preferences::PostIt);
    c<QLineEdit>("Edit_NomPostIt")->setText("Courses");
    cliquer("EncartaButton_AjouterPostIt");
    EXPECT_EQ(c<QLineEdit>("Edit_NomPostIt")->text(), "");
    c<QLineEdit>("Edit_NomPostIt")->setText("courses");
    cliquer("EncartaButton_AjouterPostIt");
    ASSERT_NE(boite("_BoitePostItExistant"), nullptr);
    EXPECT_EQ(boite("_BoitePostItExistant")->text(), "Le Post-It courses existe déjà.");
    boite("_BoitePostItExistant")->close();
    auto* liste = c<QTreeWidget>("lv_Postit");
    ASSERT_EQ(liste->topLevelItemCount(), 1);
    EXPECT_EQ(liste->topLevelItem(0)->checkState(0), Qt::Checked);
    liste->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    cliquer("Button_OK");
    EXPECT_EQ(r::PostItListe.lire(), QStringList{"Courses"});
    EXPECT_TRUE(r::PostItActifs.lire().isEmpty());
}

TEST_F(UPreferencesTest, AccountsThroughTheBoxesAndAPortOutOfRangeIsRefused) {
    ouvrir(TForm_Preferences::Pop);
    c<QLineEdit>("Edit_NomServeur")->setText("pop.example");
    c<QLineEdit>("Edit_PortServeur")->setText("70000");
    c<QLineEdit>("Edit_LibelleCompte")->setText("Maison");
    cliquer("eb_Ajouter");
    ASSERT_NE(boite("_BoitePort"), nullptr);
    boite("_BoitePort")->close();
    EXPECT_EQ(c<QListWidget>("lb_ListeCompteEmail")->count(), 0);
    c<QLineEdit>("Edit_PortServeur")->setText("");
    c<QLineEdit>("Edit_PasseUtilisateur")->setText("secret");
    cliquer("eb_Ajouter");
    EXPECT_EQ(c<QListWidget>("lb_ListeCompteEmail")->count(), 1);
    EXPECT_EQ(c<QLineEdit>("Edit_PortServeur")->text(), "110");
    cliquer("Button_OK");
    EXPECT_EQ(r::Edit_LibelleCompte.lire(), "Maison");
    EXPECT_EQ(r::EmailPort.lire(), QStringList{"110"});
    EXPECT_NE(r::Edit_PasseUtilisateur.lire(), "secret");

    ouvrir(TForm_Preferences::Pop);
    EXPECT_EQ(c<QListWidget>("lb_ListeCompteEmail")->currentRow(), 0);
    EXPECT_EQ(c<QLineEdit>("Edit_PasseUtilisateur")->text(), "secret");
}

TEST_F(UPreferencesTest, CancelAndTheCloseBoxStoreNothingAndResumeTheStoredPace) {
    r::CheckBox_FrequenceVerification.ecrire(true);
    r::Edit_MessagerieTemps.ecrire("20");
    for (bool parLaCroix : {false, true}) {
        hote.appels.clear();
        principale.postes.clear();
        TForm_Preferences& d = ouvrir();
        c<QLineEdit>("Edit_Surnom")->setText("Autre");
        c<QSpinBox>("Edit_MessagerieTemps")->setValue(3);
        c<QListWidget>("ListView_Personnage")->setCurrentRow(4);
        if (parLaCroix)
            d.close();
        else
            cliquer("Button_Annuler");
        QCoreApplication::sendPostedEvents(&principale);
        EXPECT_EQ(hote.appels, QStringList({"suspendre", "messagerie 1 20"}));
        EXPECT_EQ(principale.postes, QList<int>{WM_FIN_PREFERENCES});
        EXPECT_EQ(r::SurnomUtilisateur.lire(), "");
        EXPECT_EQ(r::ChoixPersonnage.lire(), "");
        EXPECT_EQ(r::Edit_MessagerieTemps.lire(), "20");
    }
    // With the check off, nothing resumes.
    r::CheckBox_FrequenceVerification.ecrire(false);
    hote.appels.clear();
    ouvrir();
    cliquer("Button_Annuler");
    EXPECT_EQ(hote.appels, QStringList{"suspendre"});
}

TEST_F(UPreferencesTest, APlayButtonWithoutItsFileLogsAndShowsNothing) {
    QFile::remove(DossierProgramme() + "Anomalies.log");
    ouvrir(TForm_Preferences::SonImage);
    cliquer("CheckBox_Son");
    c<QLineEdit>("_Edit_SonPOP")->setText("/nulle/part.wav");
    cliquer("_EncartaButton_POP");
    const QByteArray journal = testsupport::lireFichier(DossierProgramme() + "Anomalies.log");
    EXPECT_TRUE(journal.contains("Preference")) << journal.constData();
    EXPECT_TRUE(journal.contains("JouerSon"));
    EXPECT_TRUE(journal.contains("/nulle/part.wav"));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox*>(w) && w->isVisible());
}
