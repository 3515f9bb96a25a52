// The directory window offscreen, over the real store and real directory files.
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "directory/UTelephone.h"
#include "shell/base/FenetresQt.h"
#include "shell/base/MessagesPostes.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTabBar>
#include <QTreeView>
#include <gtest/gtest.h>

namespace r = reglages;

namespace {

// Two public entries; Dalton's professional number is stored under NumeroProfessionnel and shows
// in the list's fourth column.
const QByteArray kPublic = "[TEL0]\r\n"
                           "Nom=Dalton\r\n"
                           "NumeroProfessionnel=0102\r\n"
                           "\r\n"
                           "[TEL1]\r\n"
                           "Nom=Zorro\r\n"
                           "\r\n";

FicheTelephone fiche(const QString& nom, const QString& prenom = {}) {
    FicheTelephone f;
    f.Nom = nom;
    f.Prenom = prenom;
    return f;
}

// Records, when the main window receives WM_FIN_TELEPHONE, what the store then holds.
struct TemoinFin final : QObject {
    QStringList nomsAuMessage;
    bool recu = false;
    // Returns false so the main window still handles the event. The store is read as the message
    // arrives, which shows whether it was written before the message.
    bool eventFilter(QObject*, QEvent* e) override {
        if (int(e->type()) == WM_FIN_TELEPHONE) {
            recu = true;
            Contexte().LireListe(nomsAuMessage, QStringLiteral("Telephone"), QStringLiteral("Nom"));
        }
        return false;
    }
};

struct UTelephoneTest : ::testing::Test {
    // Each test starts with the default texts, an empty store and a fresh annuaires folder holding
    // only the public file. Five private entries with first name "p" are then saved to the store,
    // and the private file that save wrote is removed, so only the store holds them.
    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection(QString());
        const QString d = testsupport::dossierMaison() + QStringLiteral("/annuaires");
        QDir(d).removeRecursively();
        QDir().mkpath(d);
        prive = d + QStringLiteral("/prive.annuaire");
        publique = d + QStringLiteral("/public.annuaire");
        testsupport::ecrireFichier(publique, kPublic);
        r::FichierTelephonePrive.ecrire(prive);
        r::FichierTelephonePublic.ecrire(publique);
        r::UtiliserAnnuairePublic.ecrire(true);
        Annuaire a;
        for (const char16_t* n : {u"Durand", u"dupont", u"d'Artagnan", u"Éloi", u"3M"})
            a.Ajouter(fiche(QString::fromUtf16(n), QStringLiteral("p")));
        ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
        QFile::remove(prive);
    }
    // Closes message boxes a test left open, deletes the window if it still exists, then runs
    // deferred deletions so nothing outlives the test.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->close();
        delete fenetre.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Deletes any earlier window first, then builds a new one over the test main window and shows
    // it.
    TForm_Telephone& ouvrir() {
        delete fenetre.data();
        fenetre = new TForm_Telephone(principale);
        fenetre->show();
        return *fenetre;
    }
    // Finds a child by object name. A missing one is recorded as a failure and null is returned,
    // which callers use without checking.
    template <class W> W* c(const char* nom) {
        W* w = fenetre->findChild<W*>(QLatin1String(nom));
        EXPECT_NE(w, nullptr) << nom;
        return w;
    }
    void cliquer(const char* nom) { c<QAbstractButton>(nom)->click(); }
    void onglet(int i) { c<QTabBar>("TabControl_Telephone")->setCurrentIndex(i); }
    QTreeView* liste() { return c<QTreeView>("ListView_telephone"); }
    // The first column of every row, in view order.
    QStringList lignes() {
        QStringList l;
        const QAbstractItemModel* m = liste()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            l << m->index(i, 0).data().toString();
        return l;
    }
    // Sets the current row, which is what fills the form in the tests below.
    void selectionner(int ligne) { liste()->setCurrentIndex(liste()->model()->index(ligne, 0)); }
    void saisir(const char* champ, const QString& texte) { c<QLineEdit>(champ)->setText(texte); }
    // Only a visible top-level message box with that object name counts, so a box already closed
    // is not found.
    QMessageBox* boite(const char* nom) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->objectName() == nom && b->isVisible())
                return b;
        return nullptr;
    }
    QStringList nomsStockes() {
        QStringList l;
        Contexte().LireListe(l, QStringLiteral("Telephone"), QStringLiteral("Nom"));
        return l;
    }
    // FermerAnnuaire returns before the window is gone, so this waits until the window is
    // destroyed and the main window has received a posted message.
    void fermerEtAttendre() {
        QPointer<TForm_Telephone> f = fenetre;
        fenetre->FermerAnnuaire();
        ASSERT_TRUE(testsupport::tourner([&] { return f.isNull() && !principale.postes.isEmpty(); }));
    }

    // The main window each form is opened over; postes records the ids of the messages posted to
    // it.
    PrincipaleEssai principale;
    QPointer<TForm_Telephone> fenetre;
    QString prive, publique;
};

} // namespace

TEST_F(UTelephoneTest, OpensOnTabAWithThirtyTabsAndEachTabInFrenchOrder) {
    ouvrir();
    EXPECT_EQ(fenetre->windowTitle(), QStringLiteral("Bavardin - Téléphone"));
    EXPECT_EQ(fenetre->objectName(), "Form_Telephone");
    EXPECT_EQ(fenetre->minimumSize(), QSize(485, 580));
    auto* tabs = c<QTabBar>("TabControl_Telephone");
    ASSERT_EQ(tabs->count(), 30);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(25), "Z");
    EXPECT_EQ(tabs->tabText(29), QStringLiteral("Tous les privés"));
    // No stored name starts with A, so the first tab shows no row.
    EXPECT_TRUE(lignes().isEmpty());

    struct Cas {
        int onglet;
        QStringList noms;
    };
    // Tab D mixes public and private entries and ignores case, but the apostrophe sorts before any
    // letter, putting d'Artagnan ahead of Dalton. Digits sort before letters, so "3M" comes ahead
    // of Éloi.
    const Cas cas[] = {
        {3, {"d'Artagnan", "Dalton", "dupont", "Durand"}},
        {26, {"3M", QStringLiteral("Éloi")}},
        {27, {"3M", "d'Artagnan", "Dalton", "dupont", "Durand", QStringLiteral("Éloi"), "Zorro"}},
        {28, {"Dalton", "Zorro"}},
        {29, {"3M", "d'Artagnan", "dupont", "Durand", QStringLiteral("Éloi")}},
    };
    for (const Cas& k : cas) {
        onglet(k.onglet);
        EXPECT_EQ(lignes(), k.noms) << k.onglet;
    }
    // Public rows carry the second picture, and every column its field.
    onglet(3);
    const QAbstractItemModel* m = liste()->model();
    // Ten columns, one per field; on tab D, row 1 is the public Dalton and row 2 the private
    // dupont.
    EXPECT_EQ(m->columnCount(), 10);
    EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Téléphone personnel"));
    EXPECT_EQ(m->index(1, 3).data().toString(), "0102");
    EXPECT_EQ(m->index(2, 1).data().toString(), "p");
    const auto image = [&](int ligne) {
        return m->index(ligne, 0).data(Qt::DecorationRole).value<QIcon>().pixmap(16).toImage();
    };
    // Rows 1 and 2 differ in origin and so in picture, while rows 2 and 3 are both private and
    // share one.
    EXPECT_NE(image(1), image(2));
    EXPECT_EQ(image(2), image(3));
}

TEST_F(UTelephoneTest, PrivateEntriesAreAddedChangedAndDeletedThroughTheForm) {
    ouvrir();
    // An empty name adds nothing and leaves the form as it was; blanks are a name.
    saisir("Edit_Prenom", "Sans nom");
    cliquer("Button_TelephoneAjouter");
    EXPECT_EQ(c<QLineEdit>("Edit_Prenom")->text(), "Sans nom");
    // Five private and two public entries: the click added nothing.
    EXPECT_EQ(fenetre->annuaire().nombre(), 7);

    // Added while "Tous les publics" is current: shown once another tab is chosen.
    onglet(28);
    saisir("Edit_Nom", "Dumas");
    saisir("Edit_EMail", "a@d.fr");
    cliquer("Button_TelephoneAjouter");
    // A successful add clears the form.
    EXPECT_EQ(c<QLineEdit>("Edit_Nom")->text(), "");
    EXPECT_EQ(c<QLineEdit>("Edit_Prenom")->text(), "");
    EXPECT_EQ(lignes(), (QStringList{"Dalton", "Zorro"}));
    onglet(3);
    EXPECT_EQ(lignes(), (QStringList{"d'Artagnan", "Dalton", "Dumas", "dupont", "Durand"}));

    // Selecting a row fills the form; Modify replaces that entry.
    selectionner(2);
    EXPECT_EQ(c<QLineEdit>("Edit_EMail")->text(), "a@d.fr");
    // FicheCourante is the position in the directory, not the row: Dumas was appended after the
    // seven loaded entries.
    EXPECT_EQ(fenetre->FicheCourante(), 7);
    saisir("Edit_Nom", "Duval");
    cliquer("Button_TelephoneModifier");
    EXPECT_EQ(lignes(), (QStringList{"d'Artagnan", "Dalton", "dupont", "Durand", "Duval"}));
    // Modify keeps the e-mail that was still in the form.
    EXPECT_EQ(fenetre->annuaire().fiche(7).EMail, "a@d.fr");

    // Modify and Delete with no row selected, or on a public row, do nothing.
    for (int ligne : {-1, 1}) {
        if (ligne >= 0)
            selectionner(ligne);
        saisir("Edit_Nom", "Change");
        cliquer("Button_TelephoneModifier");
        cliquer("Button_TelephoneSupprimer");
        EXPECT_EQ(lignes(), (QStringList{"d'Artagnan", "Dalton", "dupont", "Durand", "Duval"})) << ligne;
    }
    // Position 5 is Dalton, the first public entry after the five private ones.
    EXPECT_EQ(fenetre->annuaire().fiche(5).Nom, "Dalton");

    // Delete, without confirmation.
    selectionner(4);
    cliquer("Button_TelephoneSupprimer");
    EXPECT_EQ(lignes(), (QStringList{"d'Artagnan", "Dalton", "dupont", "Durand"}));
    // Back to seven entries: Duval, which was at position 7, is gone.
    EXPECT_EQ(fenetre->annuaire().nombre(), 7);
}

TEST_F(UTelephoneTest, OfTwoIdenticalEntriesModifyActsOnTheFirst) {
    ouvrir();
    for (int i = 0; i < 2; ++i) {
        saisir("Edit_Nom", "Double");
        cliquer("Button_TelephoneAjouter");
    }
    saisir("Edit_Nom", "Dernier");
    cliquer("Button_TelephoneAjouter");
    onglet(3);
    ASSERT_EQ(lignes(),
              (QStringList{"d'Artagnan", "Dalton", "Dernier", "Double", "Double", "dupont", "Durand"}));
    selectionner(4); // the second "Double" row
    // The selected row's entry is located by content, so the second equal row still leads to the
    // first one, at 7.
    EXPECT_EQ(fenetre->FicheCourante(), 7);
    saisir("Edit_Prenom", "Premier");
    cliquer("Button_TelephoneModifier");
    EXPECT_EQ(fenetre->annuaire().fiche(7).Prenom, "Premier");
    // The second "Double", at 8, keeps its empty first name.
    EXPECT_EQ(fenetre->annuaire().fiche(8).Prenom, "");
}

TEST_F(UTelephoneTest, ImportReplacesThePrivateEntriesAndKeepsThePublicOnes) {
    ouvrir();
    const QString csv = testsupport::dossierMaison() + QStringLiteral("/annuaires/import.csv");
    testsupport::ecrireFichier(csv, QByteArray("Jean;Martin;jm@x.fr\r\n"
                                               "Sans;  ;nom\r\n"
                                               "Anne;Dupr\xE9;;;Brest;29200;01;06;w;02")); // no end of line
    QStringList demandes;
    // Replaces the file dialog. The callback gets the chosen name through choisi, and never
    // calling it, as happens the first time here, counts as a cancel.
    fenetre->definirChoixFichier([&](QWidget*, std::function<void(const QString&)> choisi) {
        demandes << "choix";
        if (demandes.size() > 1) // the first time, the user cancels
            choisi(csv);
    });
    auto* importer = fenetre->findChild<QAction*>("Importer1");
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->text(), "Importer au format CSV");
    importer->trigger(); // cancelled
    // A cancel starts no import.
    EXPECT_FALSE(fenetre->importEnCours());
    importer->trigger();
    EXPECT_TRUE(fenetre->importEnCours());
    // Nothing can change the entries meanwhile; a long import shows its progress.
    EXPECT_FALSE(c<QWidget>("ListView_telephone")->isEnabled());
    EXPECT_FALSE(c<QWidget>("Button_TelephoneAjouter")->isEnabled());
    EXPECT_NE(fenetre->findChild<QProgressDialog*>("_ProgressionImport"), nullptr);
    // The import runs while the event loop turns; this waits until it ends.
    ASSERT_TRUE(testsupport::tourner([&] { return !fenetre->importEnCours(); }));
    EXPECT_EQ(demandes.size(), 2);

    onglet(27);
    // The line with a blank last name was skipped, and the imported and public entries sort
    // together.
    EXPECT_EQ(lignes(), (QStringList{"Dalton", QStringLiteral("Dupré"), "Martin", "Zorro"}));
    // Imported entries come first, in file order, so Anne Dupré, the second line kept, is at 1.
    const FicheTelephone& anne = fenetre->annuaire().fiche(1);
    EXPECT_EQ(anne.Prenom, "Anne");
    EXPECT_EQ(anne.Ville, "Brest");
    EXPECT_EQ(anne.NumeroPro, "02");
    EXPECT_EQ(fenetre->annuaire().fiche(0).EMail, "jm@x.fr");
    EXPECT_TRUE(c<QWidget>("ListView_telephone")->isEnabled());

    // A file that cannot be read changes nothing and says so in French.
    fenetre->ImporterCSV(csv + QStringLiteral(".absent"));
    ASSERT_TRUE(testsupport::tourner([&] { return !fenetre->importEnCours(); }));
    ASSERT_NE(boite("_BoiteErreurImport"), nullptr);
    EXPECT_TRUE(boite("_BoiteErreurImport")->text().contains(QStringLiteral("import.csv.absent")));
    // The two imported and two public entries remain.
    EXPECT_EQ(fenetre->annuaire().nombre(), 4);

    // The earlier private entries are gone once the window is closed.
    fermerEtAttendre();
    // Only the imported private entries are stored, in file order; the five from SetUp are gone.
    EXPECT_EQ(nomsStockes(), (QStringList{"Martin", QStringLiteral("Dupré")}));
}

TEST_F(UTelephoneTest, TheFileDialogImportsTheChosenFileAndGoesWithTheWindow) {
    const QString csv = testsupport::dossierMaison() + QStringLiteral("/annuaires/import.csv");
    testsupport::ecrireFichier(csv, "Jean;Martin\r\n");
    auto dialogue = [&] { return fenetre->findChild<QFileDialog*>("_ChoixCsv"); };
    ouvrir();
    fenetre->findChild<QAction*>("Importer1")->trigger();
    ASSERT_NE(dialogue(), nullptr);
    EXPECT_TRUE(dialogue()->isVisible());
    dialogue()->selectFile(csv);
    // Calls accept() through QDialog, the path its Open button takes.
    static_cast<QDialog*>(dialogue())->accept(); // as its Open button does
    // Once the import is done, the dialog has been destroyed as well.
    ASSERT_TRUE(testsupport::tourner([&] { return !fenetre->importEnCours() && !dialogue(); }));
    EXPECT_EQ(fenetre->annuaire().fiche(0).Nom, "Martin");

    // The program's stop while the dialog waits: the window stores what it holds and goes.
    ouvrir();
    fenetre->findChild<QAction*>("Importer1")->trigger();
    ASSERT_NE(dialogue(), nullptr);
    fermerEtAttendre();
    // The five SetUp names: closing while the dialog waits imports nothing.
    EXPECT_EQ(nomsStockes(), (QStringList{"Durand", "dupont", "d'Artagnan", QStringLiteral("Éloi"), "3M"}));
}

TEST_F(UTelephoneTest, AnImportStillReadingWhenTheWindowClosesIsStored) {
    ouvrir();
    const QString csv = testsupport::dossierMaison() + QStringLiteral("/annuaires/import.csv");
    testsupport::ecrireFichier(csv, "Jean;Martin\r\n");
    // Closing straight after this call must still store the imported entry rather than the five
    // earlier ones.
    fenetre->ImporterCSV(csv);
    fermerEtAttendre();
    EXPECT_EQ(nomsStockes(), QStringList{"Martin"});
}

TEST_F(UTelephoneTest, ClosingStoresTheEntriesThenPostsTheEndAndLeavesThePublicFileAlone) {
    TemoinFin temoin;
    principale.installEventFilter(&temoin);
    ouvrir();
    saisir("Edit_Nom", "Nouveau");
    cliquer("Button_TelephoneAjouter");
    cliquer("Button_TelephoneFermer");
    // The witness records the store when WM_FIN_TELEPHONE arrives; finding six names there shows
    // the store was written before the message.
    ASSERT_TRUE(testsupport::tourner([&] { return temoin.recu; }));
    const QStringList attendus{"Durand", "dupont", "d'Artagnan", QStringLiteral("Éloi"), "3M", "Nouveau"};
    EXPECT_EQ(temoin.nomsAuMessage, attendus);
    // Exactly one message was posted.
    EXPECT_EQ(principale.postes, QList<int>{WM_FIN_TELEPHONE});
    EXPECT_EQ(testsupport::lireFichier(publique), kPublic);
    const QByteArray fichier = testsupport::lireFichier(prive);
    // The new entry is the sixth private one, TEL5; the private file has no TEL6 and no public
    // entry.
    EXPECT_TRUE(fichier.contains("[TEL5]\r\nNom=Nouveau\r\n"));
    EXPECT_FALSE(fichier.contains("[TEL6]"));
    EXPECT_FALSE(fichier.contains("Dalton"));
    ASSERT_TRUE(testsupport::tourner([&] { return fenetre.isNull(); }));

    // A second opening reads everything again.
    ouvrir();
    onglet(29);
    // Tab 29 shows the six private entries, read again from the store.
    EXPECT_EQ(lignes().size(), 6);
}

TEST_F(UTelephoneTest, AWriteErrorIsToldInFrenchAfterTheStoreIsSavedAndTheEndPosted) {
    struct Cas {
        const char* quoi;
        QString fichierPrive;
    };
    // A regular file used as a folder, so no private file can be created beneath it.
    const QString bloque = testsupport::dossierMaison() + QStringLiteral("/annuaires/fichier");
    testsupport::ecrireFichier(bloque, "x");
    const Cas cas[] = {
        {"a folder that cannot exist", bloque + QStringLiteral("/prive.annuaire")},
        {"the public file itself", publique},
    };
    for (const Cas& k : cas) {
        // Cleared so each case sees only its own message.
        principale.postes.clear();
        r::FichierTelephonePrive.ecrire(k.fichierPrive);
        ouvrir();
        saisir("Edit_Nom", "Nouveau");
        cliquer("Button_TelephoneAjouter");
        fenetre->FermerAnnuaire();
        // The box waits for the user without holding the message up.
        QMessageBox* b = boite("_BoiteErreurAnnuaire");
        ASSERT_NE(b, nullptr) << k.quoi;
        EXPECT_TRUE(b->text().startsWith(QStringLiteral("L'annuaire n'a pas pu être enregistré"))) << k.quoi;
        // The store already holds the new entry while the box is still open.
        EXPECT_EQ(nomsStockes().last(), "Nouveau") << k.quoi;
        ASSERT_TRUE(testsupport::tourner([&] { return !principale.postes.isEmpty(); })) << k.quoi;
        EXPECT_EQ(principale.postes, QList<int>{WM_FIN_TELEPHONE}) << k.quoi;
        EXPECT_EQ(testsupport::lireFichier(publique), kPublic) << k.quoi;
        b->close();
        // Clears the stored entries before the next case.
        Contexte().SupprimerSection(QStringLiteral("Telephone"));
    }
}

TEST_F(UTelephoneTest, TheEnglishFileTranslatesTheFormAndTheFourSpecialTabs) {
    // Installs the Qt window backend on the translator before the English text is loaded and
    // applied.
    Traduction().definirFenetres(std::make_unique<FenetresQt>());
    Traduction().ChargerTexte(testsupport::lireFichier(QStringLiteral(BAVARDIN_ANGLAIS)));
    Traduction().TraduireTout();
    ouvrir();
    EXPECT_EQ(c<QLabel>("Label_Nom")->text(), "Last name:");
    EXPECT_EQ(c<QAbstractButton>("Button_TelephoneAjouter")->text(), "Add");
    auto* tabs = c<QTabBar>("TabControl_Telephone");
    EXPECT_EQ(tabs->tabText(26), "Others");
    EXPECT_EQ(tabs->tabText(28), "All public");
    onglet(27);
    EXPECT_EQ(lignes().size(), 7);

    // Every caption the window shows has its English line.
    const QString dump = testsupport::dossierMaison() + QStringLiteral("/captions.lang");
    Traduction().SauverCaptions(dump);
    // The English file is lowercased so that the key comparison below ignores case.
    const QByteArray anglais = testsupport::lireFichier(QStringLiteral(BAVARDIN_ANGLAIS)).toLower();
    int lignesFenetre = 0;
    for (const QByteArray& l : testsupport::lireFichier(dump).split('\n'))
        if (l.startsWith("Form_Telephone.") || l.startsWith("strings.Form_Telephone.")) {
            ++lignesFenetre;
            // The caption's key, up to and including its "=", must begin a line of the English
            // file.
            EXPECT_TRUE(anglais.contains("\n" + l.left(l.indexOf('=') + 1).toLower())) << l.constData();
        }
    // Nineteen captions belong to this window.
    EXPECT_EQ(lignesFenetre, 19);
    Traduction().ChargerTexte({});
}
