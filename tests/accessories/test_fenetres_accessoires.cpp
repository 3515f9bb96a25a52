// The clock, the calendar and the about box, offscreen, against the real settings store.
#include "accessories/Calendrier.h"
#include "accessories/Horloge.h"
#include "accessories/Lanceur.h"
#include "accessories/RapportMachine.h"
#include "accessories/UApropos.h"
#include "accessories/UCalendrier.h"
#include "accessories/UHorloge.h"
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "shell/base/FenetresQt.h"
#include "shell/base/MessagesPostes.h"
#include "tests/support/DoubluresPrincipale.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace r = reglages;

namespace {

// Launcher double: `installe` answers only from the `installes` list the test fills, and `lancer`
// records each call as one list, the program followed by its arguments, then reports success. A
// test can then compare `lances` with the exact command it expects, and nothing is really started.
struct LanceurEssai final : ILanceurProgrammes {
    QStringList installes;
    QList<QStringList> lances;
    bool installe(const QString& p) const override { return installes.contains(p); }
    bool lancer(const QString& p, const QStringList& a) override {
        lances << (QStringList{p} + a);
        return true;
    }
};

// Builds a mouse event at a global screen point and maps it into w, so the local and global
// positions agree. On a release the buttons still held are NoButton, because the button has just
// gone up. On a press, move or double click the held button is the button itself.
void envoyerSouris(QWidget* w, QEvent::Type type, Qt::MouseButton bouton, QPoint global) {
    QMouseEvent e(type, w->mapFromGlobal(QPointF(global)), QPointF(global), bouton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : bouton, Qt::NoModifier);
    // sendEvent runs the widget's handler before returning, so the next line of a test can already
    // check its effect.
    QCoreApplication::sendEvent(w, &e);
}

struct AccessoiresTest : ::testing::Test {
    // Each test starts from the default texts alone, so the captions compared below are the
    // default French ones whatever an earlier test loaded.
    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
    }
    void TearDown() override {
        // Only the accessories: the fake main window owns the notification picture.
        QList<QPointer<QWidget>> fenetres;
        // Only clock, calendar and about windows are collected. QPointer entries turn null if
        // deleting one window also destroys another, and deleting a null pointer does nothing.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TForm_Horloge*>(w) || qobject_cast<TForm_Calendrier*>(w) ||
                qobject_cast<TForm_aide*>(w))
                fenetres << w;
        qDeleteAll(fenetres);
        // Windows that were closed earlier and scheduled with deleteLater are destroyed here,
        // before the next test's SetUp.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds a child by object name and type. EXPECT, not ASSERT, lets it be used inside
    // expressions, and the failure message carries the name.
    template <class W> static W* c(QWidget* f, const char* nom) {
        W* w = f->findChild<W*>(QLatin1String(nom));
        EXPECT_NE(w, nullptr) << nom;
        return w;
    }
    // Pending events are processed first, so messages queued for the fake main window are recorded
    // before they are counted.
    int postes(int message) {
        QCoreApplication::processEvents();
        return int(principale.postes.count(message));
    }
    static int entier(const char* section, const char* nom) {
        // -99999 comes back only when the key is absent; tests use it to prove that nothing was
        // written.
        return Contexte().LireEntier(QLatin1String(section), QLatin1String(nom), -99999);
    }
    // Fake main window shared by every accessory window of one test; it records the messages
    // posted to it.
    PrincipaleEssai principale;
};

// ---- The clock -------------------------------------------------------------------------------

struct HorlogeTest : AccessoiresTest {
    TForm_Horloge* ouvrir() {
        // No parent, so the clock is a top-level window that TearDown finds. The time source
        // returns `maintenant`, so a test decides what time the clock shows.
        auto* h = new TForm_Horloge(principale, lanceur, nullptr, [this] { return maintenant; });
        h->show();
        return h;
    }
    LanceurEssai lanceur;
    // Seconds of 03 make it visible in the text whether seconds are displayed, as in " 09:05:03 "
    // against " 09:05 ".
    QDateTime maintenant{QDate(2026, 12, 12), QTime(9, 5, 3)};
};

TEST_F(HorlogeTest, TextsAndSizesForEachOption) {
    struct Cas {
        bool secondes, date;
        const char* heure;
    };
    int largeurAvec = 0, largeurSans = 0;
    // The four cases cover every combination of the two options. The expected time text keeps one
    // space on each side, and the seconds appear only when enabled.
    for (const Cas& cas : {Cas{true, true, " 09:05:03 "}, Cas{false, true, " 09:05 "},
                           Cas{true, false, " 09:05:03 "}, Cas{false, false, " 09:05 "}}) {
        // The settings are written before the window is built, since the constructor reads them.
        r::HorlogeAfficherLesSecondes.ecrire(cas.secondes);
        r::HorlogeAfficherLaDate.ecrire(cas.date);
        TForm_Horloge* h = ouvrir();
        auto* heure = c<QLabel>(h, "label_Horloge");
        auto* date = c<QLabel>(h, "Label_Date");
        auto* panelHeure = c<QFrame>(h, "Panel_Horloge");
        auto* panelDate = c<QFrame>(h, "Panel_Date");
        // Until the first Timer1Timer the label holds the long form, whatever the seconds option
        // says.
        EXPECT_EQ(heure->text(), horloge::TexteHeureLongue(QTime(9, 5, 3))); // before the first tick
        h->Timer1Timer();
        // Lets visibility and layout changes settle before the sizes are compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(heure->text(), QLatin1String(cas.heure));
        EXPECT_EQ(date->text(), DateCourte(QDate(2026, 12, 12)));
        EXPECT_EQ(panelDate->isVisible(), cas.date);
        // The date has the time's width; the window wraps the visible panels tightly.
        EXPECT_EQ(date->width(), heure->sizeHint().width());
        EXPECT_EQ(panelDate->width(), panelHeure->width());
        EXPECT_EQ(h->width(), panelHeure->width());
        // With the date hidden the window's height is the time panel's alone; with it shown, both
        // panel heights add up.
        EXPECT_EQ(h->height(), panelHeure->height() + (cas.date ? panelDate->height() : 0));
        EXPECT_EQ(c<QAction>(h, "Afficherlessecondes1")->isChecked(), cas.secondes);
        EXPECT_EQ(c<QAction>(h, "Afficherladate1")->isChecked(), cas.date);
        (cas.secondes ? largeurAvec : largeurSans) = heure->width();
        delete h;
    }
    // The text with seconds is longer, so its label is wider.
    EXPECT_GT(largeurAvec, largeurSans);
}

TEST_F(HorlogeTest, StoredFontsAndColoursAndTheBlackOnBlackRule) {
    r::FontDialogHorlog_Nomlabel_Horloge.ecrire("DejaVu Serif");
    r::FontDialogHorlog_Taillelabel_Horloge.ecrire(20);
    r::FontDialogHorlog_fsBoldlabel_Horloge.ecrire(true);
    r::FontDialogHorlog_fsItaliclabel_Horloge.ecrire(true);
    r::FontDialogHorlog_CouleurFondPanel_Horloge.ecrire(0x00FF0000); // blue as 0x00BBGGRR
    r::FontDialogHorlog_Couleurlabel_Horloge.ecrire(0);
    r::FontDialogHorlog_TailleLabel_Date.ecrire(-3); // damaged: the design size
    TForm_Horloge* h = ouvrir();
    auto* heure = c<QLabel>(h, "label_Horloge");
    auto* date = c<QLabel>(h, "Label_Date");
    EXPECT_EQ(heure->font().family(), "DejaVu Serif");
    EXPECT_EQ(heure->font().pointSize(), 20);
    EXPECT_TRUE(heure->font().bold() && heure->font().italic());
    EXPECT_FALSE(heure->font().underline() || heure->font().strikeOut());
    // The stored text colour is 0, black. It is shown as black because the panel is blue, so the
    // black-on-black rule does not apply here.
    EXPECT_EQ(heure->palette().color(QPalette::WindowText), QColor(Qt::black)); // panel is blue
    // 0x00FF0000 read as 0x00BBGGRR has BB = FF and GG = RR = 00, which gives QColor(0, 0, 255).
    EXPECT_EQ(c<QFrame>(h, "Panel_Horloge")->palette().color(QPalette::Window), QColor(0, 0, 255));
    // Nothing stored for the date: white on black.
    EXPECT_EQ(date->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(c<QFrame>(h, "Panel_Date")->palette().color(QPalette::Window), QColor(Qt::black));
    // The negative stored size is ignored, so the date keeps its pixel size from the design.
    EXPECT_EQ(date->font().pixelSize(), 20);
    EXPECT_EQ(date->alignment(), Qt::AlignCenter);
    // The rule changes what is shown, not what is stored.
    EXPECT_EQ(r::FontDialogHorlog_CouleurLabel_Date.lire(), 0);
}

TEST_F(HorlogeTest, FontAndColourCommandsStoreForTheRightClickedLabel) {
    TForm_Horloge* h = ouvrir();
    auto* date = c<QLabel>(h, "Label_Date");
    h->Timer1Timer();
    // A right press at (2, 2) inside the date label makes it the target, and the popup captions
    // then name the date.
    envoyerSouris(date, QEvent::MouseButtonPress, Qt::RightButton, date->mapToGlobal(QPoint(2, 2)));
    EXPECT_EQ(h->cible(), date);
    auto* menu = c<QMenu>(h, "PopupMenu1");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(c<QAction>(h, "popup_Font")->text(), "Modifier l'écriture de la date");
    EXPECT_EQ(c<QAction>(h, "Popup_Couleur")->text(), "Modifier la couleur de fond de la date");
    // The popup is closed here; the commands are then applied directly, without their dialogs.
    menu->hide();
    QFont f(QStringLiteral("DejaVu Sans"), 14);
    f.setBold(true);
    f.setUnderline(true);
    // appliquerPolice and appliquerCouleurFond act on the last right-clicked label, the date,
    // which is why only the date's settings change.
    h->appliquerPolice(f, QColor(0x11, 0x22, 0x33));
    h->appliquerCouleurFond(QColor(255, 0, 0));
    EXPECT_EQ(r::FontDialogHorlog_NomLabel_Date.lire(), "DejaVu Sans");
    EXPECT_EQ(r::FontDialogHorlog_TailleLabel_Date.lire(), 14);
    // QColor(0x11, 0x22, 0x33) is stored as 0x332211: red in the low byte, blue in the high byte.
    EXPECT_EQ(r::FontDialogHorlog_CouleurLabel_Date.lire(), 0x332211);
    EXPECT_TRUE(r::FontDialogHorlog_fsBoldLabel_Date.lire());
    EXPECT_TRUE(r::FontDialogHorlog_fsUnderlineLabel_Date.lire());
    EXPECT_FALSE(r::FontDialogHorlog_fsItalicLabel_Date.lire());
    // Pure red (255, 0, 0) in the same byte order gives 0x0000FF.
    EXPECT_EQ(r::FontDialogHorlog_CouleurFondPanel_Date.lire(), 0x0000FF);
    EXPECT_EQ(r::FontDialogHorlog_Nomlabel_Horloge.lire(), ""); // the time label untouched
    // The time-width rule still holds after the date's font has changed.
    EXPECT_EQ(date->width(), c<QLabel>(h, "label_Horloge")->sizeHint().width());

    // A pixel-sized font has no point size: the stored size stays.
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(30);
    h->appliquerPolice(pixels, Qt::white);
    // 14 is the size stored by the first appliquerPolice call.
    EXPECT_EQ(r::FontDialogHorlog_TailleLabel_Date.lire(), 14);

    auto* heure = c<QLabel>(h, "label_Horloge");
    // A right press on the time label switches the target, and the captions follow.
    envoyerSouris(heure, QEvent::MouseButtonPress, Qt::RightButton, heure->mapToGlobal(QPoint(2, 2)));
    EXPECT_EQ(c<QAction>(h, "popup_Font")->text(), "Modifier l'écriture de l'heure");
    EXPECT_EQ(c<QAction>(h, "Popup_Couleur")->text(), "Modifier la couleur de fond de l'heure");
}

TEST_F(HorlogeTest, TheFontAndColourDialogsChangeOnlyOnOk) {
    TForm_Horloge* h = ouvrir();
    auto* heure = c<QLabel>(h, "label_Horloge");
    // Font, then the font's colour; each dialog is cancelled once, then accepted.
    c<QAction>(h, "popup_Font")->trigger();
    // The dialog is a named child of the clock, so the test finds it while it is still open and
    // drives it by hand.
    auto* police = h->findChild<QFontDialog*>("FontDialogHorlog");
    ASSERT_NE(police, nullptr);
    static_cast<QDialog*>(police)->reject();
    // Flushes deferred deletions so the closed dialog is gone before the following findChild.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A cancelled font dialog opens no colour dialog, and nothing is stored.
    EXPECT_EQ(h->findChild<QColorDialog*>("ColorDialogEcriture"), nullptr);
    EXPECT_EQ(r::FontDialogHorlog_Nomlabel_Horloge.lire(), "");

    c<QAction>(h, "popup_Font")->trigger();
    police = h->findChild<QFontDialog*>("FontDialogHorlog");
    ASSERT_NE(police, nullptr);
    police->setCurrentFont(QFont(QStringLiteral("DejaVu Sans Mono"), 17));
    static_cast<QDialog*>(police)->accept();
    // Accepting the font opens the text colour dialog; the checks below show that size and colour
    // are stored once that dialog is accepted too.
    auto* couleur = h->findChild<QColorDialog*>("ColorDialogEcriture");
    ASSERT_NE(couleur, nullptr);
    couleur->setCurrentColor(QColor(0, 128, 0));
    static_cast<QDialog*>(couleur)->accept();
    EXPECT_EQ(r::FontDialogHorlog_Taillelabel_Horloge.lire(), 17);
    // QColor(0, 128, 0) gives 0x008000 in either byte order, since only the middle byte is set.
    EXPECT_EQ(r::FontDialogHorlog_Couleurlabel_Horloge.lire(), 0x008000);
    EXPECT_EQ(heure->font().pointSize(), 17);
    EXPECT_EQ(heure->palette().color(QPalette::WindowText), QColor(0, 128, 0));

    c<QAction>(h, "Popup_Couleur")->trigger();
    auto* fond = h->findChild<QColorDialog*>("ColorDialog1");
    ASSERT_NE(fond, nullptr);
    fond->setCurrentColor(QColor(10, 20, 30));
    static_cast<QDialog*>(fond)->reject();
    // Read straight from the store with -1 as the fallback: the key is still absent after the
    // cancel.
    EXPECT_EQ(Contexte().LireEntier("Initial", "FontDialogHorlog_CouleurFondPanel_Horloge", -1), -1);
    c<QAction>(h, "Popup_Couleur")->trigger();
    // Removes any dialog scheduled for deletion by the earlier cancel, so findChild returns the
    // newly opened one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fond = h->findChild<QColorDialog*>("ColorDialog1");
    ASSERT_NE(fond, nullptr);
    fond->setCurrentColor(QColor(10, 20, 30));
    static_cast<QDialog*>(fond)->accept();
    // (10, 20, 30) becomes 0x1E140A: 30 = 0x1E in the high byte, 20 = 0x14 in the middle, 10 =
    // 0x0A in the low byte.
    EXPECT_EQ(r::FontDialogHorlog_CouleurFondPanel_Horloge.lire(), 0x1E140A);
    EXPECT_EQ(c<QFrame>(h, "Panel_Horloge")->palette().color(QPalette::Window), QColor(10, 20, 30));
}

TEST_F(HorlogeTest, MenuTicksAreStoredAtOnceAndShownAtTheNextTick) {
    TForm_Horloge* h = ouvrir();
    auto* panelDate = c<QFrame>(h, "Panel_Date");
    h->Timer1Timer();
    // With no stored settings the date starts hidden.
    ASSERT_FALSE(panelDate->isVisible());
    c<QAction>(h, "Afficherladate1")->trigger();
    c<QAction>(h, "Horlogevisibleaudemarrage1")->trigger();
    c<QAction>(h, "Afficherlessecondes1")->trigger();
    EXPECT_TRUE(r::HorlogeAfficherLaDate.lire());
    EXPECT_TRUE(r::HorlogeVisibleAuLancement.lire());
    EXPECT_TRUE(r::HorlogeAfficherLesSecondes.lire());
    // Each menu tick is stored at once, but the panel does not change before the next tick.
    EXPECT_FALSE(panelDate->isVisible());
    h->Timer1Timer();
    EXPECT_TRUE(panelDate->isVisible());
    // The seconds ticked above now appear.
    EXPECT_EQ(c<QLabel>(h, "label_Horloge")->text(), " 09:05:03 ");
    c<QAction>(h, "Afficherladate1")->trigger();
    EXPECT_FALSE(r::HorlogeAfficherLaDate.lire());
}

TEST_F(HorlogeTest, GeometryIsStoredOnCloseOnlyAndAPlaceOffEveryScreenComesBack) {
    TForm_Horloge* h = ouvrir();
    h->move(300, 200);
    delete h; // the program ends with the clock open
    // Destruction alone stores nothing: the sentinel shows the key is absent.
    EXPECT_EQ(entier("Settings\\Form_Horloge", "Left"), -99999);

    h = ouvrir();
    h->move(300, 200);
    QPointer<TForm_Horloge> garde = h;
    h->close();
    // close schedules the deletion; flushing runs it and stores the geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(garde.isNull());
    EXPECT_EQ(entier("Settings\\Form_Horloge", "Left"), 300);
    EXPECT_EQ(entier("Settings\\Form_Horloge", "Top"), 200);
    // Closing posts WM_FIN_HORLOGE to the main window exactly once.
    EXPECT_EQ(postes(WM_FIN_HORLOGE), 1);

    h = ouvrir();
    EXPECT_EQ(h->pos(), QPoint(300, 200));
    delete h;

    // Both stored coordinates lie far beyond any screen. The reopened clock must fit wholly inside
    // the primary screen's available area.
    Contexte().EcrireEntier("Settings\\Form_Horloge", "Left", 50000);
    Contexte().EcrireEntier("Settings\\Form_Horloge", "Top", -40000);
    h = ouvrir();
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(ecran.contains(QRect(h->pos(), h->size()))) << h->x() << "," << h->y();
}

TEST_F(HorlogeTest, ADoubleClickHidesItForAWhileWithoutANestedLoop) {
    TForm_Horloge* h = ouvrir();
    // The real hiding delay is 5000 ms; it is cut to 50 ms so the test does not wait.
    EXPECT_EQ(TForm_Horloge::kMasquageMs, 5000);
    h->minuterieMasquage().setInterval(50);
    bool evenementTraite = false;
    // This queued call can only run inside an event loop. If it has run when sendEvent returns,
    // the double click started a nested loop.
    QTimer::singleShot(0, [&] { evenementTraite = true; });
    auto* heure = c<QLabel>(h, "label_Horloge");
    envoyerSouris(heure, QEvent::MouseButtonDblClick, Qt::LeftButton, heure->mapToGlobal(QPoint(2, 2)));
    // Back at once: no event ran inside the double click.
    EXPECT_FALSE(evenementTraite);
    EXPECT_TRUE(h->isHidden());
    EXPECT_TRUE(h->masquee());
    // Seven seconds later the time is 09:05:10. The text below still shows no seconds, because the
    // seconds option is off with an empty store.
    maintenant = maintenant.addSecs(7);
    ASSERT_TRUE(testsupport::tourner([&] { return h->isVisible(); }));
    EXPECT_TRUE(evenementTraite);
    EXPECT_FALSE(h->masquee());
    EXPECT_EQ(heure->text(), " 09:05 "); // the display was brought up to date at once
}

TEST_F(HorlogeTest, DraggingALabelMovesTheClock) {
    TForm_Horloge* h = ouvrir();
    h->move(100, 100);
    // Despite the name `date`, this is the time label.
    auto* date = c<QLabel>(h, "label_Horloge");
    const QPoint depart = date->mapToGlobal(QPoint(3, 3));
    envoyerSouris(date, QEvent::MouseButtonPress, Qt::LeftButton, depart);
    // Moving 50 right and 30 down with the left button held drags the window from (100, 100) to
    // (150, 130).
    envoyerSouris(date, QEvent::MouseMove, Qt::LeftButton, depart + QPoint(50, 30));
    envoyerSouris(date, QEvent::MouseButtonRelease, Qt::LeftButton, depart + QPoint(50, 30));
    // The offscreen platform has no system move: our own drag did it.
    EXPECT_EQ(h->pos(), QPoint(150, 130));
    // After the release, moving with no button held leaves the window where it is.
    envoyerSouris(date, QEvent::MouseMove, Qt::NoButton, depart + QPoint(90, 90));
    EXPECT_EQ(h->pos(), QPoint(150, 130));
}

TEST_F(HorlogeTest, TheDesktopsOwnDateAndTimeToolOrAFrenchMessage) {
    // The variable is saved so that it can be put back at the end of the test.
    const QByteArray avant = qgetenv("XDG_CURRENT_DESKTOP");
    TForm_Horloge* h = ouvrir();
    // Only these two programs are reported as installed.
    lanceur.installes = {"gnome-control-center", "systemsettings"};
    struct Cas {
        const char* bureau;
        QStringList lance;
    };
    // Each desktop with a known tool launches it with its own argument. The others launch nothing
    // and show the message instead.
    for (const Cas& cas :
         {Cas{"ubuntu:GNOME", {"gnome-control-center", "datetime"}},
          Cas{"KDE", {"systemsettings", "kcm_clock"}}, Cas{"X-Cinnamon", {}}, Cas{"XFCE", {}}}) {
        lanceur.lances.clear();
        qputenv("XDG_CURRENT_DESKTOP", cas.bureau);
        c<QAction>(h, "Mettrejourladateetlheure1")->trigger();
        // The box is a named child of the clock, so it is found without blocking the test.
        auto* boite = h->findChild<QMessageBox*>("_BoiteDateHeure");
        if (cas.lance.isEmpty()) {
            EXPECT_TRUE(lanceur.lances.isEmpty()) << cas.bureau;
            ASSERT_NE(boite, nullptr) << cas.bureau;
            EXPECT_EQ(boite->text(),
                      "Aucun outil de réglage de la date et de l'heure n'a été trouvé sur ce bureau.");
            // Deleting the box keeps the next iteration's findChild from finding this stale one.
            delete boite;
        } else {
            EXPECT_EQ(lanceur.lances, QList<QStringList>{cas.lance}) << cas.bureau;
            EXPECT_EQ(boite, nullptr) << cas.bureau;
        }
    }
    qputenv("XDG_CURRENT_DESKTOP", avant);
}

TEST_F(HorlogeTest, TranslucentWithTheStoredOpacityAndFrameless) {
    r::HorlogeTransparent.ecrire(true);
    r::HorlogeTauxTransparent.ecrire(0); // never set: the preferences' 250, not invisible
    TForm_Horloge* h = ouvrir();
    // Stored opacities run from 0 to 255 and are scaled into 0.0–1.0, so 128 gives about 0.50.
    EXPECT_NEAR(h->windowOpacity(), 250 / 255.0, 0.01);
    EXPECT_TRUE(h->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(h->windowFlags() & Qt::WindowStaysOnTopHint);
    delete h;
    r::HorlogeTauxTransparent.ecrire(128);
    h = ouvrir();
    EXPECT_NEAR(h->windowOpacity(), 128 / 255.0, 0.01);
    delete h;
    r::HorlogeTransparent.ecrire(false);
    h = ouvrir();
    EXPECT_DOUBLE_EQ(h->windowOpacity(), 1.0);
}

// ---- The calendar ----------------------------------------------------------------------------

using CalendrierTest = AccessoiresTest;

TEST_F(CalendrierTest, OpensOnTodayWithIsoWeekNumbers) {
    auto* f = new TForm_Calendrier(principale);
    f->show();
    EXPECT_EQ(f->windowTitle(), "Calendrier");
    // Nothing stored: as designed, or as small as the month grid allows.
    EXPECT_EQ(f->size(), QSize(237, 206).expandedTo(f->minimumSizeHint()));
    QCalendarWidget* cal = c<QCalendarWidget>(f, "MonthCalendar1");
    const QDate aujourdhui = QDate::currentDate();
    EXPECT_EQ(cal->selectedDate(), aujourdhui);
    EXPECT_EQ(cal->verticalHeaderFormat(), QCalendarWidget::ISOWeekNumbers);
    // The week column shows the ISO numbers of every week of the month.
    auto* vue = cal->findChild<QTableView*>();
    ASSERT_NE(vue, nullptr);
    QList<int> montrees;
    for (int ligne = 0; ligne < vue->model()->rowCount(); ++ligne) {
        bool ok = false;
        const int n = vue->model()->index(ligne, 0).data().toInt(&ok);
        if (ok && n > 0)
            montrees << n;
    }
    // Every ISO week that meets the current month must appear in the week column.
    for (int semaine : SemainesDuMois(aujourdhui.year(), aujourdhui.month()))
        EXPECT_TRUE(montrees.contains(semaine)) << semaine;
    EXPECT_FALSE(c<QWidget>(f, "StatusBar")->isVisible());
}

TEST_F(CalendrierTest, GeometryIsStoredOnCloseOnlyAndRestored) {
    auto* f = new TForm_Calendrier(principale);
    f->show();
    f->setGeometry(120, 90, 300, 250);
    delete f;
    EXPECT_EQ(entier("Settings\\Form_Calendrier", "Left"), -99999);

    f = new TForm_Calendrier(principale);
    f->show();
    f->setGeometry(120, 90, 300, 250);
    // The geometry is taken after setGeometry, so its size is the one the window really got.
    const QRect cadre = f->geometry();
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(postes(WM_FIN_CALENDRIER), 1);
    EXPECT_EQ(entier("Settings\\Form_Calendrier", "Width"), 300);
    EXPECT_EQ(entier("Settings\\Form_Calendrier", "Height"), 250);

    f = new TForm_Calendrier(principale);
    f->show();
    EXPECT_EQ(f->size(), cadre.size());
    // The position is compared with the stored Left and Top rather than with (120, 90).
    EXPECT_EQ(f->pos(), QPoint(entier("Settings\\Form_Calendrier", "Left"),
                               entier("Settings\\Form_Calendrier", "Top")));
    delete f;

    Contexte().EcrireEntier("Settings\\Form_Calendrier", "Left", -30000);
    f = new TForm_Calendrier(principale);
    f->show();
    // A far-off stored Left only has to bring the window back so that it overlaps the screen, a
    // looser rule than the clock's full containment.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(QRect(f->pos(), f->size())));
}

// ---- The about box ---------------------------------------------------------------------------

struct AproposTest : AccessoiresTest {
    TForm_aide* ouvrirEtAttendre() {
        auto* f = new TForm_aide(principale);
        f->show();
        // Waits until the examination ends; if it never does, the failure is recorded and the
        // window is still returned.
        EXPECT_TRUE(testsupport::tourner([f] { return !f->examenEnCours(); }));
        return f;
    }
    static QStringList lignes(TForm_aide* f) {
        // The report split on \n, one element per line.
        return c<QPlainTextEdit>(f, "_Memo_Analyse")->toPlainText().split(u'\n');
    }
};

TEST_F(AproposTest, TheExaminationFillsTheReportWhileTheWindowWaits) {
    auto* f = new TForm_aide(principale);
    // These are checked before show, so the constructor fills them; the examination starts only
    // once the window is shown.
    EXPECT_EQ(f->windowTitle(), "A propos d'Bavardin");
    EXPECT_EQ(f->size(), QSize(574, 462));
    EXPECT_EQ(f->minimumSize(), QSize(530, 460));
    EXPECT_TRUE(c<QLabel>(f, "_Label_memoire")->text().endsWith(" KB"));
    EXPECT_TRUE(c<QLabel>(f, "_Label_mem_utilisee")->text().endsWith(" KB"));
    EXPECT_EQ(c<QLabel>(f, "_Label_Version")->text(), VersionProgramme());
    EXPECT_EQ(f->PanneauStatut()->text(), "Examen de la machine en cours. Veuillez patienter...");
    f->show();
    ASSERT_TRUE(f->examenEnCours());
    EXPECT_FALSE(c<QPushButton>(f, "EncartaButton_OK")->isEnabled());
    EXPECT_FALSE(c<QPushButton>(f, "EncartaButton_Exporter")->isEnabled());
    EXPECT_FALSE(f->close()); // refused while it runs
    EXPECT_TRUE(f->isVisible());

    ASSERT_TRUE(testsupport::tourner([f] { return !f->examenEnCours(); }));
    EXPECT_TRUE(c<QPushButton>(f, "EncartaButton_OK")->isEnabled());
    EXPECT_TRUE(c<QPushButton>(f, "EncartaButton_Exporter")->isEnabled());
    EXPECT_EQ(f->PanneauStatut()->text(), "Examen terminé.");
    // Finishing the examination posts nothing; only closing the window does, as checked below.
    EXPECT_EQ(postes(WM_FIN_APROPOS), 0);

    const QStringList l = lignes(f);
    ASSERT_GT(l.size(), 40);
    EXPECT_EQ(l.mid(0, 3), (QStringList{"", "Informations Bavardin", "-----------"}));
    // Each section: an empty line, its title, as many dashes as the title has characters.
    qsizetype depuis = 3;
    // Titles are searched in order. After a match, depuis jumps past the title and its dashes.
    // Example: "Workstation" is found at 4 with depuis = 3, so depuis becomes 6, and the next
    // title, with its empty line at 6 or later, must lie beyond 6.
    for (const char* titre : kTitresSections) {
        const qsizetype i = l.indexOf(QLatin1String(titre), depuis);
        ASSERT_GT(i, depuis) << titre;
        EXPECT_EQ(l[i - 1], "") << titre;
        EXPECT_EQ(l[i + 1], QString(qstrlen(titre), u'-')) << titre;
        depuis = i + 2;
    }
    EXPECT_EQ(l[3], ""); // the first section follows the header at once
    EXPECT_EQ(l[4], "Workstation");

    QPointer<TForm_aide> garde = f;
    c<QPushButton>(f, "EncartaButton_OK")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(garde.isNull());
    EXPECT_EQ(postes(WM_FIN_APROPOS), 1);
}

TEST_F(AproposTest, TheExportWritesTheReportAndKeepsItsFolder) {
    QTemporaryDir dossier;
    // The stored folder becomes the dialog's start directory.
    r::RepertoireInformationsSysteme.ecrire(dossier.path());
    TForm_aide* f = ouvrirEtAttendre();
    c<QPushButton>(f, "EncartaButton_Exporter")->click();
    auto* d = f->findChild<QFileDialog*>("SaveDialog1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Exporter");
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dossier.path()).canonicalPath());
    EXPECT_EQ(QFileInfo(d->selectedFiles().value(0)).fileName(), "Bavardin.txt");
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);

    QTemporaryDir autre;
    const QString fichier = autre.path() + "/rapport.txt";
    d->selectFile(fichier);
    // Accepting writes the file and stores the folder of the chosen file.
    static_cast<QDialog*>(d)->accept();
    const QByteArray ecrit = testsupport::lireFichier(fichier);
    EXPECT_TRUE(
        ecrit.startsWith("\r\nInformations Bavardin\r\n-----------\r\n\r\nWorkstation\r\n-----------\r\n"));
    EXPECT_EQ(ecrit, TexteFichier(lignes(f)));
    // Equal counts mean every \n follows a \r, so no bare line feed remains.
    EXPECT_EQ(ecrit.count("\r\n"), ecrit.count('\n'));
    // Sizes keep their thousands separator through the code page.
    const qsizetype memoire = ecrit.indexOf("Physical memory: ");
    ASSERT_GE(memoire, 0);
    // Only the memory line, up to its \r, is checked. A '?' there would be a character that the
    // code page could not encode.
    EXPECT_FALSE(ecrit.mid(memoire, ecrit.indexOf('\r', memoire) - memoire).contains('?'));
    EXPECT_EQ(r::RepertoireInformationsSysteme.lire(), autre.path());

    // A file that cannot be written changes nothing.
    f->Exporter(autre.path() + "/absent/rapport.txt");
    EXPECT_FALSE(QFileInfo::exists(autre.path() + "/absent/rapport.txt"));
    EXPECT_EQ(r::RepertoireInformationsSysteme.lire(), autre.path());
}

TEST_F(AproposTest, DestroyedDuringTheExaminationItStopsTheWorker) {
    // Five rounds, each deleting the window right after show while its examination is still
    // running.
    for (int i = 0; i < 5; ++i) {
        auto* f = new TForm_aide(principale);
        f->show();
        ASSERT_TRUE(f->examenEnCours());
        delete f;
    }
    // Nothing arrives afterwards for a window that is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(postes(WM_FIN_APROPOS), 0);
}

// ---- Translation -----------------------------------------------------------------------------

TEST_F(AccessoiresTest, TheEnglishFileCoversEveryCaptionAndTextOfTheAccessories) {
    // The Qt window list is installed so that SauverCaptions can see the windows opened below.
    Traduction().definirFenetres(std::make_unique<FenetresQt>());
    LanceurEssai lanceur;
    (new TForm_Horloge(principale, lanceur))->show();
    (new TForm_Calendrier(principale))->show();
    (new TForm_aide(principale))->show();
    QTemporaryDir dossier;
    const QString dump = dossier.path() + "/captions.txt";
    Traduction().SauverCaptions(dump);
    // The key is the text before the first '='. Lines with no '=' or with '=' in first place are
    // skipped, and keys are lowercased so case does not matter.
    auto noms = [](const QByteArray& contenu) {
        QSet<QString> n;
        for (const QByteArray& l : decouperLignes(contenu))
            if (const qsizetype egal = l.indexOf('='); egal > 0)
                n << QString::fromLatin1(l.left(egal)).toLower();
        return n;
    };
    const QSet<QString> anglais = noms(testsupport::lireFichier(QStringLiteral(BAVARDIN_ANGLAIS)));
    QStringList manquants;
    // Only keys of the three accessory windows and their string sections must have an English
    // entry.
    for (const QString& n : noms(testsupport::lireFichier(dump)))
        if ((n.startsWith("form_horloge.") || n.startsWith("form_calendrier.") ||
             n.startsWith("form_aide.") || n.startsWith("strings.form_horloge.") ||
             n.startsWith("strings.form_aide.")) &&
            !anglais.contains(n))
            manquants << n;
    EXPECT_TRUE(manquants.isEmpty()) << manquants.join(u'\n').toStdString();
    // These known keys must be in the dump, so a nearly empty dump cannot pass the check above by
    // having nothing to miss.
    for (const char* attendu : {"form_horloge.afficherladate1.caption", "form_aide.encartabutton_ok.caption",
                                "strings.form_horloge.stpasdereglagedateheure"})
        EXPECT_TRUE(noms(testsupport::lireFichier(dump)).contains(QLatin1String(attendu))) << attendu;
}

} // namespace
