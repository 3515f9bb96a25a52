// The events window offscreen, over the real settings store and real text files: the entry page
// and its buttons, the reminder page, the actions of due events through their seams, the stop.
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "scheduler/Rappels.h"
#include "scheduler/URendezVous.h"
#include "shell/base/FenetresQt.h"
#include "tests/scheduler/Aides.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using aides::m;
using aides::utc;

namespace {

// Records each power action in call order, so tests can check which shutdown ran without touching
// the machine.
class AlimentationEnregistree final : public IAlimentation {
public:
    QStringList appels;
    void Eteindre() override { appels << "eteindre"; }
    void Redemarrer() override { appels << "redemarrer"; }
    void FermerSession() override { appels << "session"; }
};

class DialogueEssai final : public IDialogueFichier {
public:
    QString reponse;
    QStringList titres;
    QString choisir(QWidget*, const QString& titre, const QString&, const QString&) override {
        titres << titre;
        return reponse;
    }
};

// The real store, with its saves counted.
class StockageCompte final : public IStockageEvenements {
public:
    // Wraps the same settings store that stockes() reads, so what the window saves can be read
    // back independently.
    TStockageContexte reel{Contexte()};
    // Counts calls to sauver, letting tests check that one action leads to exactly one save.
    int sauvegardes = 0;
    int charger(TListeEvenements& l) override { return reel.charger(l); }
    void sauver(const TListeEvenements& e, const TListeEvenements& r) override {
        ++sauvegardes;
        reel.sauver(e, r);
    }
};

// Reads the events back from the settings store rather than from the window, sorted by date so
// that indices are stable in assertions.
TListeEvenements stockes() {
    TListeEvenements l;
    ChargerEvenements(Contexte(), l);
    TrierParDate(l);
    return l;
}

struct URendezVousTest : ::testing::Test {
    // Each step wipes state the previous test may have left in the shared store, text folder and
    // logs; the clock is set before ouvrir because the window reads it when it is built.
    void SetUp() override {
        aides::heureDeParis();
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        QDir(DossierTextesEvenements()).removeRecursively();
        QFile::remove(journal());
        QFile::remove(DossierProgramme() + "Anomalies.log");
        // Before the spring change Paris is UTC+1, so the form's default time is 09:00.
        horloge.instant = utc(2026, 3, 10, 8); // 09:00 in Paris
        ouvrir();
    }
    void TearDown() override {
        // The window is deleted first; message boxes are top-level widgets it does not own, and
        // the posted DeferredDelete events are flushed so no deleteLater outlives the test.
        delete fenetre.data();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void ouvrir() {
        // Only one window at a time: a test calling ouvrir again gets a fresh one built over what
        // was stored.
        delete fenetre.data();
        TServicesRendezVous s;
        s.horloge = &horloge;
        s.stockage = &stockage;
        s.dialogue = &dialogue;
        // The sendmail path is copied when the window is built, so a test that changes it must
        // call ouvrir afterwards.
        s.sendmail = sendmail;
        fenetre = new TForm_RendezVous(principale, alimentation, s);
    }
    static QString journal() { return DossierProgramme() + "Rendez-vous.log"; }
    TForm_RendezVous& w() { return *fenetre; }
    TPlanificateur& p() { return fenetre->planificateur(); }
    template <class W> W* c(const char* nom) {
        // Looks the widget up by object name; a missing one records a failure but still returns
        // null to the caller.
        W* x = fenetre->findChild<W*>(QLatin1String(nom));
        EXPECT_NE(x, nullptr) << nom;
        return x;
    }
    void cliquer(const char* nom) { c<QAbstractButton>(nom)->click(); }
    void choisir(const char* nom, int i) {
        auto* cb = c<QComboBox>(nom);
        cb->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt emits only for user choices, so it is
        // emitted by hand to run the form's handlers.
        emit cb->activated(i);
    }
    QTreeWidget* liste() { return c<QTreeWidget>("ListView_RendezVous"); }
    QStringList noms() {
        QStringList r;
        for (int i = 0; i < liste()->topLevelItemCount(); ++i)
            r << liste()->topLevelItem(i)->text(0);
        return r;
    }
    QMessageBox* boite() {
        // Returns the first visible message box, or null when none is open.
        for (QWidget* x : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(x); b && b->isVisible())
                return b;
        return nullptr;
    }
    // A new event through the form: name, date and time, type.
    void saisir(const QString& nom, const QDate& date, const QTime& heure, int type = 0) {
        // Nouveau clears the form first, so fields from a previous entry do not leak into this
        // one.
        cliquer("EncartaButton_Nouveau");
        c<QLineEdit>("Edit_Nom")->setText(nom);
        c<QDateEdit>("DateTimePicker_Date")->setDate(date);
        c<QTimeEdit>("DateTimePicker_Heure")->setTime(heure);
        choisir("cb_TypeEvenement", type);
    }
    TEnregistrementEvenement* trouver(const QString& nom) {
        // Returns a pointer into the planner's list, to the first event with that name; it is null
        // when there is none and becomes stale if the list changes.
        for (auto& e : p().ListeEvenements())
            if (e->Nom == nom)
                return e.get();
        return nullptr;
    }
    // An event straight into the list, as if it had been stored.
    TEnregistrementEvenement* directement(const QString& nom, double date, quint8 type) {
        // Frequence 2 is what the tests below rely on for a one-day step; the event is neither
        // saved nor shown in the tree until the window does it.
        auto e = aides::evenement(nom, date, type);
        e->Frequence = 2;
        p().ListeEvenements().push_back(std::move(e));
        return p().ListeEvenements().back().get();
    }

    // A path that does not exist by default, so no test sends real mail unless it puts a script
    // there.
    QString sendmail = QStringLiteral("/nonexistent/sendmail");
    aides::HorlogeFixe horloge;
    StockageCompte stockage;
    DialogueEssai dialogue;
    AlimentationEnregistree alimentation;
    PrincipaleEssai principale;
    // A QPointer becomes null if the window is deleted elsewhere, which keeps the deletes above
    // harmless.
    QPointer<TForm_RendezVous> fenetre;
};

} // namespace

TEST_F(URendezVousTest, CreationGivesAFreshFormAndNothingToWaitFor) {
    EXPECT_EQ(w().windowTitle(), QString::fromUtf8("Bavardin - Rendez-vous"));
    EXPECT_EQ(w().minimumSize(), QSize(750, 600));
    EXPECT_FALSE(w().isVisible());
    EXPECT_EQ(c<QDateEdit>("DateTimePicker_Date")->date(), QDate(2026, 3, 10));
    EXPECT_EQ(c<QTimeEdit>("DateTimePicker_Heure")->time(), QTime(9, 0));
    EXPECT_EQ(c<QComboBox>("cb_TypeEvenement")->currentIndex(), 0);
    // -1: no shutdown type is selected on a fresh form.
    EXPECT_EQ(c<QComboBox>("cb_TypeExtinction")->currentIndex(), -1);
    EXPECT_TRUE(c<QCheckBox>("CheckBox_Actif")->isChecked());
    EXPECT_FALSE(c<QWidget>("Edit_JoindreMail")->isEnabled());
    // The counts show 0 and stay enabled until a chooser is used.
    EXPECT_EQ(c<QLineEdit>("Edit_FrequenceJours")->text(), "0");
    EXPECT_TRUE(c<QLineEdit>("Edit_PrevenirMinutes")->isEnabled());
    // Choosing entry 1 disables the minutes field and entry 5 enables it again; the up button then
    // counts from 0.
    choisir("cb_Prevenir", 1);
    EXPECT_FALSE(c<QLineEdit>("Edit_PrevenirMinutes")->isEnabled());
    choisir("cb_Prevenir", 5);
    EXPECT_TRUE(c<QLineEdit>("Edit_PrevenirMinutes")->isEnabled());
    c<QToolButton>("_UpDown_PrevenirMinutes_Plus")->click();
    EXPECT_EQ(c<QLineEdit>("Edit_PrevenirMinutes")->text(), "1");
    // Nothing is stored, so nothing arms the timer.
    EXPECT_FALSE(p().TimerArme());
    EXPECT_EQ(w().TexteProchaineEcheance(), QString::fromUtf8("Aucun évènement prévu"));
}

TEST_F(URendezVousTest, AjouterStoresTheEventItsTextAndTheRightIcon) {
    w().AfficherSaisie();
    saisir("Dentiste", QDate(2026, 3, 12), QTime(14, 30));
    c<QPlainTextEdit>("Memo_TexteEvenement")->setPlainText("Carte vitale\nOrdonnance");
    choisir("cb_Frequence", 6);
    // Though wider than the two stored digits, 120 is read back unchanged below.
    c<QLineEdit>("Edit_FrequenceJours")->setText("120"); // wider than the two stored digits
    c<QToolButton>("SpeedButton_Dimanche")->setChecked(true);
    cliquer("EncartaButton_Ajouter");

    ASSERT_EQ(noms(), QStringList{"Dentiste"});
    EXPECT_EQ(liste()->topLevelItem(0)->text(1), DateCourte(QDate(2026, 3, 12)));
    EXPECT_EQ(liste()->topLevelItem(0)->text(2), HeureLongue(QTime(14, 30)));
    EXPECT_EQ(liste()->topLevelItem(0)->data(0, TForm_RendezVous::kRoleImage).toInt(), 0);
    const TListeEvenements l = stockes();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(aides::iso(l[0]->DateEvenement), "2026-03-12T14:30:00.000");
    EXPECT_EQ(l[0]->Frequence, 6);
    EXPECT_EQ(l[0]->FrequenceAutre.Jours, 120);
    // Sunday alone gives 64 in the excluded days.
    EXPECT_EQ(l[0]->JoursAExclure, 64);
    // 255 is what is stored when no shutdown type was chosen.
    EXPECT_EQ(l[0]->TypeExtinction, 255);
    EXPECT_TRUE(l[0]->FichierMessageEvenement.startsWith(DossierTextesEvenements() + "/"));
    // The text file holds CRLF line ends, with one after the last line as well.
    EXPECT_EQ(testsupport::lireFichier(l[0]->FichierMessageEvenement), "Carte vitale\r\nOrdonnance\r\n");

    // Icons by type and state: 0-3 active, 4-7 inactive.
    for (const auto& [type, actif, image] :
         {std::tuple{1, true, 1}, {2, false, 6}, {3, true, 3}, {0, false, 4}, {1, false, 5}}) {
        saisir(QString("t%1%2").arg(type).arg(actif), QDate(2026, 4, 1 + type), QTime(8, 0), type);
        c<QCheckBox>("CheckBox_Actif")->setChecked(actif);
        cliquer("EncartaButton_Ajouter");
        for (int i = 0; i < liste()->topLevelItemCount(); ++i) {
            if (liste()->topLevelItem(i)->text(0) == QString("t%1%2").arg(type).arg(actif)) {
                EXPECT_EQ(liste()->topLevelItem(i)->data(0, TForm_RendezVous::kRoleImage).toInt(), image);
            }
        }
    }
    // A program or shutdown event writes no text file.
    EXPECT_EQ(QDir(DossierTextesEvenements()).entryList(QDir::Files).size(), 3);
}

TEST_F(URendezVousTest, AJoinedMailAddsTwoEventsSavedOnce) {
    w().AfficherSaisie();
    saisir(QString::fromUtf8("Réunion"), QDate(2026, 3, 11), QTime(10, 0));
    c<QPlainTextEdit>("Memo_TexteEvenement")->setPlainText(QString::fromUtf8("Salle 3"));
    c<QCheckBox>("CheckBox_JoindreMail")->setChecked(true);
    EXPECT_TRUE(c<QWidget>("Edit_JoindreMail")->isEnabled());
    c<QLineEdit>("Edit_JoindreMail")->setText("leon@example.org");
    const int avant = stockage.sauvegardes;
    cliquer("EncartaButton_Ajouter");

    // Both events go into the store in a single save.
    EXPECT_EQ(stockage.sauvegardes, avant + 1);
    const TListeEvenements l = stockes();
    ASSERT_EQ(l.size(), 2u);
    const auto& rdv = l[0]->TypeEvenement == 0 ? l[0] : l[1];
    const auto& mail = l[0]->TypeEvenement == 0 ? l[1] : l[0];
    EXPECT_EQ(mail->TypeEvenement, 2);
    EXPECT_EQ(mail->CourrierDestinataire, "leon@example.org");
    EXPECT_EQ(mail->CourrierSujet, QString::fromUtf8("Réunion"));
    EXPECT_EQ(mail->Nom, rdv->Nom);
    EXPECT_EQ(mail->DateEvenement, rdv->DateEvenement);
    // Each event has its own text file, with the same content.
    EXPECT_NE(mail->FichierMessageEvenement, rdv->FichierMessageEvenement);
    EXPECT_EQ(LireTexteEvenement(*mail), QStringList{QString::fromUtf8("Salle 3")});
    EXPECT_EQ(LireTexteEvenement(*rdv), QStringList{QString::fromUtf8("Salle 3")});
    // The form ends on the mail it added.
    EXPECT_EQ(c<QComboBox>("cb_TypeEvenement")->currentIndex(), 2);
    EXPECT_EQ(c<QStackedWidget>("PageControl_Type")->currentIndex(), 2);
    EXPECT_EQ(c<QLineEdit>("Edit_Destinataire")->text(), "leon@example.org");
    EXPECT_FALSE(c<QCheckBox>("CheckBox_JoindreMail")->isChecked());
}

TEST_F(URendezVousTest, ModifierChangesTheSelectedEventAndSchedulesAKeptReminderAgain) {
    w().AfficherSaisie();
    saisir("Avant", QDate(2026, 3, 11), QTime(10, 0));
    c<QPlainTextEdit>("Memo_TexteEvenement")->setPlainText("vieux");
    cliquer("EncartaButton_Ajouter");
    saisir("Autre", QDate(2026, 3, 20), QTime(10, 0));
    cliquer("EncartaButton_Ajouter");

    // Selecting a row loads its fields and its text into the form.
    liste()->setCurrentItem(liste()->topLevelItem(0));
    EXPECT_EQ(c<QLineEdit>("Edit_Nom")->text(), "Avant");
    EXPECT_EQ(c<QPlainTextEdit>("Memo_TexteEvenement")->toPlainText(), "vieux");
    TEnregistrementEvenement* e = nullptr;
    for (auto& x : p().ListeEvenements())
        if (x->Nom == "Avant")
            e = x.get();
    ASSERT_NE(e, nullptr);
    e->RappelAffiche = true; // a kept reminder
    // Its text file is gone: the change gives it a new one.
    const QString ancien = e->FichierMessageEvenement;
    QFile::remove(ancien);

    c<QLineEdit>("Edit_Nom")->setText(QString::fromUtf8("Après"));
    c<QDateEdit>("DateTimePicker_Date")->setDate(QDate(2026, 3, 25));
    c<QPlainTextEdit>("Memo_TexteEvenement")->setPlainText("neuf");
    // The new date, the 25th, sorts it after Autre on the 20th, and the selection follows it.
    cliquer("EncartaButton_Modifier");

    // A changed event loses its kept reminder, so it can come due again.
    EXPECT_FALSE(e->RappelAffiche);
    EXPECT_EQ(noms(), (QStringList{"Autre", QString::fromUtf8("Après")}));
    ASSERT_EQ(liste()->selectedItems().size(), 1);
    EXPECT_EQ(liste()->selectedItems()[0]->text(0), QString::fromUtf8("Après"));
    EXPECT_EQ(testsupport::lireFichier(e->FichierMessageEvenement), "neuf\r\n");
    const TListeEvenements l = stockes();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1]->Nom, QString::fromUtf8("Après"));
    EXPECT_EQ(aides::iso(l[1]->DateEvenement), "2026-03-25T10:00:00.000");
}

TEST_F(URendezVousTest, SupprimerSelectsTheRowAboveOrTheNewFirstAndResetsWhenEmpty) {
    w().AfficherSaisie();
    for (int j : {11, 12, 13}) {
        saisir(QString("j%1").arg(j), QDate(2026, 3, j), QTime(10, 0));
        c<QPlainTextEdit>("Memo_TexteEvenement")->setPlainText("x");
        cliquer("EncartaButton_Ajouter");
    }
    ASSERT_EQ(noms(), (QStringList{"j11", "j12", "j13"}));
    // Deleting the last row moves the selection to the row above it.
    liste()->setCurrentItem(liste()->topLevelItem(2));
    const QString fichier = p().ListeEvenements().back()->FichierMessageEvenement;
    cliquer("EncartaButton_Supprimer");
    EXPECT_EQ(noms(), (QStringList{"j11", "j12"}));
    EXPECT_EQ(liste()->selectedItems().value(0)->text(0), "j12");
    EXPECT_EQ(c<QLineEdit>("Edit_Nom")->text(), "j12");
    EXPECT_FALSE(QFile::exists(fichier));

    liste()->setCurrentItem(liste()->topLevelItem(0));
    // Deleting the first row selects the new first.
    cliquer("EncartaButton_Supprimer");
    EXPECT_EQ(noms(), QStringList{"j12"});
    EXPECT_EQ(liste()->selectedItems().value(0)->text(0), "j12");

    // Deleting the only row clears the form and removes the event from the store along with its
    // text file.
    cliquer("EncartaButton_Supprimer");
    EXPECT_TRUE(noms().isEmpty());
    EXPECT_EQ(c<QLineEdit>("Edit_Nom")->text(), "");
    EXPECT_TRUE(stockes().empty());
    EXPECT_TRUE(QDir(DossierTextesEvenements()).entryList(QDir::Files).isEmpty());
}

TEST_F(URendezVousTest, ACountThatIsNoWholeNumberStopsAjouterAndModifierWithNothingChanged) {
    w().AfficherSaisie();
    saisir("Garde", QDate(2026, 3, 11), QTime(10, 0));
    cliquer("EncartaButton_Ajouter");
    // Each text is one that is not a whole number, the empty text included.
    for (const char* mauvais : {"abc", "-1", "1.5", "", " 2x"}) {
        SCOPED_TRACE(mauvais);
        const int sauvegardes = stockage.sauvegardes;
        saisir("Nouveau", QDate(2026, 3, 12), QTime(10, 0));
        choisir("cb_Frequence", 6);
        c<QLineEdit>("Edit_FrequenceHeures")->setText(mauvais);
        cliquer("EncartaButton_Ajouter");
        ASSERT_NE(boite(), nullptr);
        EXPECT_TRUE(boite()->text().contains("n'est pas un nombre entier valide"))
            << boite()->text().toStdString();
        // Deleting the box means the next boite() finds only a new one.
        delete boite();
        EXPECT_EQ(noms(), QStringList{"Garde"});

        liste()->setCurrentItem(liste()->topLevelItem(0));
        c<QLineEdit>("Edit_Nom")->setText("Change");
        choisir("cb_Prevenir", 5);
        c<QLineEdit>("Edit_PrevenirMois")->setText(mauvais);
        cliquer("EncartaButton_Modifier");
        ASSERT_NE(boite(), nullptr);
        delete boite();
        EXPECT_EQ(p().ListeEvenements().front()->Nom, "Garde");
        // Neither the name nor the lead time is written back when a count is refused.
        EXPECT_EQ(p().ListeEvenements().front()->Prevenir, 0); // "5 minutes avant", untouched
        EXPECT_EQ(stockage.sauvegardes, sauvegardes);
        // Puts a whole number back, so that in the next round only the hour field holds the bad
        // count.
        c<QLineEdit>("Edit_PrevenirMois")->setText("0");
    }
}

TEST_F(URendezVousTest, TheListsNeverHoldMoreThanTheStoreKeeps) {
    // One slot is left below the limit, filled straight into the list with events dated a year
    // ahead.
    for (int i = 0; i < kMaxEvenements - 1; ++i)
        directement(QString::number(i), m(2027, 1, 1), 1);
    w().AfficherSaisie();
    saisir("Rdv", QDate(2026, 3, 11), QTime(10, 0));
    c<QCheckBox>("CheckBox_JoindreMail")->setChecked(true);
    // A joined mail needs two slots, so the whole add is refused and nothing is added.
    cliquer("EncartaButton_Ajouter"); // two would be one too many
    ASSERT_NE(boite(), nullptr);
    EXPECT_EQ(boite()->text(), texteLimiteEvenements());
    delete boite();
    EXPECT_EQ(p().ListeEvenements().size(), std::size_t(kMaxEvenements - 1));
    c<QCheckBox>("CheckBox_JoindreMail")->setChecked(false);
    cliquer("EncartaButton_Ajouter");
    EXPECT_EQ(p().ListeEvenements().size(), std::size_t(kMaxEvenements));
    // At the limit, even a single event is refused.
    cliquer("EncartaButton_Ajouter");
    ASSERT_NE(boite(), nullptr);
    EXPECT_EQ(p().ListeEvenements().size(), std::size_t(kMaxEvenements));
}

TEST_F(URendezVousTest, TheReminderPageTextsColoursAndLogLine) {
    struct Cas {
        double date;
        quint8 prevenir;
        bool rouge;
    };
    // Due on its own day: white on red; a lead of one day shows it the day before in normal colours.
    for (const Cas& cas : {Cas{m(2026, 3, 10, 9, 2), 0, true}, Cas{m(2026, 3, 11, 9, 0), 2, false},
                           Cas{m(2026, 3, 1, 9, 0), 0, true}}) {
        // SetUp runs again for each case, wiping the store and rebuilding the window so the cases
        // do not share reminders.
        SetUp();
        auto* e = directement("Dentiste", cas.date, 0);
        e->Prevenir = cas.prevenir;
        e->FichierMessageEvenement = DossierTextesEvenements() + "/rdv.txt";
        CreerDossiers(DossierTextesEvenements());
        EcrireTexteEvenement(*e, {"Apporter la carte"});
        // The timer handler is called directly instead of waiting for it to fire.
        p().ArmerTimer();
        p().Timer_ProchaineEcheanceTimer();

        ASSERT_EQ(p().ListeRappels().size(), 1u);
        EXPECT_TRUE(p().ListeRappels().front()->RappelAffiche);
        auto* memo = c<QPlainTextEdit>("Memo_MessageRappele");
        // The page is exactly the helper's lines, joined by newlines.
        EXPECT_EQ(memo->toPlainText().split('\n'), LignesRappel(*p().ListeRappels().front()));
        EXPECT_TRUE(memo->toPlainText().endsWith("Dentiste\n \nApporter la carte"));
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->font().pixelSize(), 15);
        const QPalette pal = memo->palette();
        if (cas.rouge) {
            EXPECT_EQ(pal.color(QPalette::Base), QColor(Qt::red));
            EXPECT_EQ(pal.color(QPalette::Text), QColor(Qt::white));
        } else {
            EXPECT_EQ(pal.color(QPalette::Base), QApplication::palette(memo).color(QPalette::Base));
            EXPECT_EQ(pal.color(QPalette::Text), QColor(Qt::black));
        }
        // Showing the reminder logs exactly one line.
        EXPECT_EQ(testsupport::lireFichier(journal()),
                  LigneJournalRappel(*p().ListeRappels().front()).toLatin1() + "\r\n");
        EXPECT_TRUE(principale.alertes.FileAlertes().contains("2"));
        // The notification's call-back shows the page.
        w().AfficherPageRappel();
        EXPECT_TRUE(w().isVisible());
        EXPECT_EQ(c<QStackedWidget>("PageControl_RendezVous")->currentWidget()->objectName(),
                  "TabSheet_RendezVous");
    }
}

TEST_F(URendezVousTest, MiseAJourMovesTheHeadOnAndShowsTheNextReminder) {
    // Both are due before the fixed clock's 09:00, so each timer call moves one of them into the
    // reminders.
    directement("Premier", m(2026, 3, 10, 8, 0), 0);
    directement("Second", m(2026, 3, 10, 8, 30), 0);
    p().ArmerTimer();
    p().Timer_ProchaineEcheanceTimer();
    p().Timer_ProchaineEcheanceTimer();
    ASSERT_EQ(p().ListeRappels().size(), 2u);
    w().AfficherPageRappel();
    auto* memo = c<QPlainTextEdit>("Memo_MessageRappele");
    EXPECT_TRUE(memo->toPlainText().contains("Premier"));

    // Update moves the head reminder on by its frequency, hides the window and shows the next
    // reminder.
    cliquer("Button_MAJ");
    EXPECT_FALSE(w().isVisible());
    ASSERT_EQ(p().ListeRappels().size(), 1u);
    EXPECT_TRUE(memo->toPlainText().contains("Second"));
    TEnregistrementEvenement* premier = trouver("Premier");
    ASSERT_NE(premier, nullptr);
    EXPECT_EQ(aides::iso(premier->DateEvenement), "2026-03-11T08:00:00.000"); // daily
    EXPECT_TRUE(p().TimerArme());
    // The head is shown (and logged) again when the second falls due behind it.
    EXPECT_EQ(lireLignes(journal()).size(), 3);

    // Keep removes the reminder but leaves its event's date as it was, marked as shown.
    cliquer("Button_Conserver");
    EXPECT_TRUE(p().ListeRappels().empty());
    TEnregistrementEvenement* second = trouver("Second");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->RappelAffiche);
    EXPECT_EQ(aides::iso(second->DateEvenement), "2026-03-10T08:30:00.000");
    EXPECT_EQ(stockes().size(), 2u);
    // Kept: it no longer comes due in this run.
    EXPECT_EQ(p().ProchainEvenement(), premier);
}

TEST_F(URendezVousTest, EditingStopsTheTimerAndClosingArmsIt) {
    // The event is due at 11:00 Paris time, two hours after the fixed clock.
    directement("Plus tard", m(2026, 3, 10, 11, 0), 1);
    p().ArmerTimer();
    EXPECT_TRUE(p().TimerArme());
    w().AfficherSaisie();
    EXPECT_TRUE(w().isVisible());
    EXPECT_FALSE(p().TimerArme());
    // While the form is open, Rearmer leaves the timer stopped.
    w().Rearmer(); // a wake-up does not arm it behind the user's back
    EXPECT_FALSE(p().TimerArme());
    cliquer("EncartaButton_Fermer");
    EXPECT_FALSE(w().isVisible());
    EXPECT_TRUE(p().TimerArme());
    // From 09:00 to 11:00 is 120 minutes, so the interval is 120 × 60000 ms.
    EXPECT_EQ(p().IntervalleTimer(), 120 * 60000);
    w().Rearmer();
    EXPECT_TRUE(p().TimerArme());
    EXPECT_EQ(w().TexteProchaineEcheance(), QString::fromUtf8("Evènement : Dans 2 heures."));
}

TEST_F(URendezVousTest, DueProgramsMailsAndShutdownsGoThroughTheirSeams) {
    QTemporaryDir dir;
    const QString document = dir.filePath("notes.txt");
    testsupport::ecrireFichier(document, "x");
    auto* doc = directement("doc", m(2026, 3, 10, 8), 1);
    doc->FichierEvenement = document;
    auto* aucun = directement("aucun", m(2026, 3, 10, 8, 1), 1);
    aucun->FichierEvenement = "Aucun";
    struct Extinction {
        quint8 k;
        const char* appel;
    };
    // The minutes count up from 08:02, so the shutdowns come due in the order of the list below.
    int minute = 2;
    for (const Extinction& x : {Extinction{0, "eteindre"},
                                {1, "session"},
                                {2, "eteindre"},
                                {3, "redemarrer"},
                                {4, "session"},
                                {255, nullptr}}) {
        // The events are spaced one minute apart from 08:00, making the due order doc, aucun, then
        // the shutdowns.
        auto* e = directement(QString("ext%1").arg(x.k), m(2026, 3, 10, 8, minute++), 3);
        e->TypeExtinction = x.k;
    }
    // Eight events, so eight calls to arm and fire, one per event.
    for (int i = 0; i < 8; ++i) {
        p().ArmerTimer();
        p().Timer_ProchaineEcheanceTimer();
    }
    // Only the real document reaches the desktop seam; "Aucun" is refused and logged.
    EXPECT_EQ(principale.bureauEssai.ouverts, QStringList{document});
    // Kinds 0 to 4 map onto these calls; 255 calls nothing and logs an anomaly instead.
    EXPECT_EQ(alimentation.appels, (QStringList{"eteindre", "session", "eteindre", "redemarrer", "session"}));
    const QString anomalies =
        QString::fromLatin1(testsupport::lireFichier(DossierProgramme() + "Anomalies.log"));
    EXPECT_TRUE(anomalies.contains("Le fichier Aucun n'a pas un nom correct ayant permis de l'identifier."));
    EXPECT_FALSE(anomalies.contains("Le fichier " + document));
    EXPECT_TRUE(anomalies.contains("Type d'extinction incorrecte"));
    // Every one moved on (daily) and was stored before the machine went down.
    for (const auto& e : stockes())
        EXPECT_EQ(moments::jourDe(e->DateEvenement), moments::jourDe(m(2026, 3, 11))) << e->Nom.toStdString();
}

TEST_F(URendezVousTest, ADueMailGoesToSendmailAndTheTryButtonOpensAtOnce) {
    QTemporaryDir dir;
    sendmail = dir.filePath("sendmail");
    // The script writes stdin to a temporary file and renames it, so the .msg name appears only
    // once the whole message is there.
    testsupport::ecrireFichier(sendmail, "#!/bin/sh\ncat > \"$0.tmp\" && mv \"$0.tmp\" \"$0.msg\"\n");
    QFile::setPermissions(sendmail, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ouvrir();
    auto* e = directement("Courrier", m(2026, 3, 10, 8), 2);
    e->CourrierDestinataire = "leon@example.org";
    e->CourrierSujet = "Bonjour";
    p().ArmerTimer();
    p().Timer_ProchaineEcheanceTimer();
    // Sending goes through an external process, so the test waits for its output file.
    ASSERT_TRUE(testsupport::tourner([&] { return QFile::exists(sendmail + ".msg"); }));
    const QByteArray message = testsupport::lireFichier(sendmail + ".msg");
    EXPECT_TRUE(message.startsWith("To: leon@example.org\nSubject: Bonjour\n")) << message.toStdString();
    // After sending, the mail moves on by one day.
    EXPECT_EQ(aides::iso(e->DateEvenement), "2026-03-11T08:00:00.000");

    w().AfficherSaisie();
    c<QLineEdit>("Edit_Programme")->setText("  ");
    // A blank program path opens nothing.
    cliquer("EncartaButton_EssayerProgramme");
    const QString document = dir.filePath("notes.txt");
    testsupport::ecrireFichier(document, "x");
    c<QLineEdit>("Edit_Programme")->setText(document);
    // The try button opens the file straight away through the desktop seam.
    cliquer("EncartaButton_EssayerProgramme");
    EXPECT_EQ(principale.bureauEssai.ouverts, QStringList{document});
    EXPECT_TRUE(stockes().size() <= 1u); // nothing recorded by the try
}

TEST_F(URendezVousTest, ReimporterAddsTheFileAndShowsTheFrenchMessage) {
    QTemporaryDir dir;
    const QString fichier = dir.filePath("fetes.rdv");
    testsupport::ecrireFichier(fichier,
                               "[RV0]\r\nDate=" + DateCourte(QDate(1990, 7, 14)).toLatin1() +
                                   "\r\nMessage=Fete\r\n[RV1]\r\nDate=pas une date\r\nMessage=X\r\n");
    w().AfficherSaisie();
    dialogue.reponse = "";
    // An empty reply imports nothing.
    w().Reimporter1Click();
    EXPECT_TRUE(noms().isEmpty());
    dialogue.reponse = fichier;
    w().Reimporter1Click();
    EXPECT_EQ(dialogue.titres.last(), "Importer les rendez-vous");
    EXPECT_EQ(noms(), QStringList{"Fete"});
    // The imported event is an inactive appointment: type 0 plus 4.
    EXPECT_EQ(liste()->topLevelItem(0)->data(0, TForm_RendezVous::kRoleImage).toInt(), 4);
    // The folder of the imported file is remembered for the next dialog.
    EXPECT_EQ(reglages::OpenDialog_RendezVous.lire(), QFileInfo(fichier).absolutePath());
    ASSERT_NE(boite(), nullptr);
    EXPECT_FALSE(boite()->text().isEmpty());
    EXPECT_EQ(stockes().size(), 1u);
}

TEST_F(URendezVousTest, TheStopPutsWaitingRemindersBackAndStoresThem) {
    directement("Attend", m(2026, 3, 10, 8), 0);
    p().ArmerTimer();
    p().Timer_ProchaineEcheanceTimer();
    ASSERT_EQ(p().ListeRappels().size(), 1u);
    w().AfficherPageRappel();
    // Stopping puts the waiting reminder back among the events, stores them and empties the list.
    w().ArreterPlanificateur();
    EXPECT_FALSE(w().isVisible());
    EXPECT_TRUE(p().EnFermeture());
    EXPECT_FALSE(p().TimerArme());
    EXPECT_TRUE(p().ListeEvenements().empty());
    const TListeEvenements l = stockes();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0]->Nom, "Attend");
    // Loaded again at the next start, it is due at once.
    ouvrir();
    EXPECT_TRUE(p().TimerArme());
    // The stored event is already past, so the new window arms the timer for 500 ms.
    EXPECT_EQ(p().IntervalleTimer(), 500);
}

TEST_F(URendezVousTest, EveryCaptionOfTheWindowHasAnEnglishLine) {
    Traduction().definirFenetres(std::make_unique<FenetresQt>());
    const QString dump = testsupport::dossierMaison() + "/captions_rdv.txt";
    // Dumps every caption so this window's captions can be checked against the English file.
    Traduction().SauverCaptions(dump);
    QSet<QString> anglais;
    for (const QByteArray& l : decouperLignes(lireFichier(QStringLiteral(BAVARDIN_ANGLAIS))))
        anglais << QString::fromLatin1(l.left(l.indexOf('='))).toLower();
    QStringList manquants;
    int vus = 0;
    for (const QByteArray& l : decouperLignes(lireFichier(dump))) {
        if (!l.startsWith("Form_RendezVous.") && !l.startsWith("strings.Form_RendezVous."))
            continue;
        ++vus;
        const QString nom = QString::fromLatin1(l.left(l.indexOf('='))).toLower();
        if (!anglais.contains(nom))
            manquants << QString::fromLatin1(l);
    }
    // Guards against a dump or a prefix that matches nothing, which would pass the check below
    // vacuously.
    EXPECT_GT(vus, 40);
    EXPECT_TRUE(manquants.isEmpty()) << manquants.join('\n').toStdString();
}
