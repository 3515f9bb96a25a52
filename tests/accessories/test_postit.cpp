#include "accessories/PostIts.h"
#include "accessories/UPostIt.h"
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "messaging/Rtf.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace r = reglages;

namespace {

struct PostItTest : ::testing::Test {
    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
        Contexte().SupprimerSection("");
        dossier = QDir(testsupport::dossierMaison()).filePath(QStringLiteral("notes"));
        QDir(dossier).removeRecursively();
        r::Postit_Chemin.ecrire(dossier);
    }
    // Opens a post-it and lets it show; the pointer clears when it is gone.
    QPointer<TForm_PostIt> ouvrir(const QString& nom) {
        auto* p = new TForm_PostIt(nom);
        p->show();
        QCoreApplication::processEvents();
        return p;
    }
    static void fermer(QPointer<TForm_PostIt>& p) {
        p->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(p.isNull());
    }
    // The left button pressed on a part of the frame, moved by (dx, dy), released.
    static void tirer(QWidget* partie, int dx, int dy) {
        const QPoint depart = partie->mapToGlobal(QPoint(1, 1));
        const QPoint arrivee = depart + QPoint(dx, dy);
        QMouseEvent appui(QEvent::MouseButtonPress, QPointF(1, 1), depart, Qt::LeftButton, Qt::LeftButton,
                          {});
        QApplication::sendEvent(partie, &appui);
        QMouseEvent deplacement(QEvent::MouseMove, partie->mapFromGlobal(QPointF(arrivee)), arrivee,
                                Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(partie, &deplacement);
        QMouseEvent relache(QEvent::MouseButtonRelease, partie->mapFromGlobal(QPointF(arrivee)), arrivee,
                            Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(partie, &relache);
    }
    QString dossier;
};

TEST_F(PostItTest, NamesThatCleanAlikeShareOneFileAndTheFolderGetsItsDefault) {
    EXPECT_EQ(FichierPostIt("Note 1"), dossier + "/Note_.rtf");
    EXPECT_EQ(FichierPostIt("Note 2"), FichierPostIt("Note 1"));
    EXPECT_EQ(FichierPostIt("2005"), dossier + "/Generique.rtf");
    EXPECT_EQ(FichierPostIt("mes_courses"), dossier + "/mescourses.rtf");
    r::Postit_Chemin.ecrire(QString());
    const QString defaut = CheminPostIts();
    EXPECT_TRUE(defaut.endsWith("/PostIt")) << defaut.toStdString();
    EXPECT_EQ(r::Postit_Chemin.lire(), defaut);
}

TEST_F(PostItTest, ActivePostItsOpenInListOrderAndTheMenuTicksTheOpenOnes) {
    r::PostItListe.ecrire({"Courses", "Bureau", "Idées", "Ancien"});
    r::PostItActifs.ecrire({"Idées", "Perdu", "Courses"});
    r::PostIt_LancerDemarrage.ecrire(false);
    EXPECT_EQ(PostItsAOuvrir(), QStringList());
    r::PostIt_LancerDemarrage.ecrire(true);
    EXPECT_EQ(PostItsAOuvrir(), (QStringList{"Courses", "Idées"}));

    const QList<EntreeMenuPostIt> menu = MenuPostIts({"Courses", "B&ureau", "Ancien"}, {"Bureau", "Courses"});
    ASSERT_EQ(menu.size(), 3);
    EXPECT_EQ(menu[0].nom, "Ancien");
    EXPECT_EQ(menu[0].ouvert, -1);
    EXPECT_EQ(menu[1].nom, "B&ureau");
    EXPECT_EQ(menu[1].ouvert, 0);
    EXPECT_EQ(menu[2].ouvert, 1);

    RetirerPostIt("Bureau");
    EXPECT_EQ(r::PostItListe.lire(), (QStringList{"Courses", "Idées", "Ancien"}));
}

TEST_F(PostItTest, OpacityIsAbsentWhenOffOrZero) {
    struct Cas {
        bool transparent;
        int taux;
        std::optional<int> attendu;
    };
    for (const Cas& c : {Cas{false, 200, std::nullopt}, Cas{true, 0, std::nullopt}, Cas{true, 200, 200},
                         Cas{true, 1, 1}, Cas{true, 900, 255}}) {
        r::PostItTransparent.ecrire(c.transparent);
        r::PostItTauxTransparent.ecrire(c.taux);
        EXPECT_EQ(OpacitePostIts(), c.attendu) << c.transparent << ' ' << c.taux;
    }
}

TEST_F(PostItTest, OpensWithItsPlaceAndOpacityAndSavesTextAndPlaceWhenItGoes) {
    Contexte().SauverFenetre(TContexte::SectionPostIt("Courses"),
                             EtatFenetre{40, 60, 250, 300, true, 0, true, true});
    r::PostItTransparent.ecrire(true);
    r::PostItTauxTransparent.ecrire(204);
    QPointer<TForm_PostIt> p = ouvrir("Courses");
    EXPECT_EQ(p->geometry(), QRect(40, 60, 300, 250));
    EXPECT_NEAR(p->windowOpacity(), 0.8, 0.01);
    EXPECT_EQ(p->findChild<QLabel*>("_LabelDroit1")->text(), "Courses");
    EXPECT_EQ(p->windowTitle(), "");

    p->editeur()->setHtml("Pain, <b>beurre</b> et café");
    p->move(80, 90);
    fermer(p);
    QTextDocument relu;
    const rtf::Lecture l = rtf::lire(testsupport::lireFichier(dossier + "/Courses.rtf"), relu);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(relu.toPlainText(), "Pain, beurre et café");
    EtatFenetre e;
    Contexte().RestaurerFenetre(TContexte::SectionPostIt("Courses"), e);
    EXPECT_EQ(QRect(e.Left, e.Top, e.Width, e.Height), QRect(80, 90, 300, 250));

    // Deleted and made again under the same name, it comes back with its text and place.
    r::PostItTauxTransparent.ecrire(0);
    p = ouvrir("Courses");
    EXPECT_EQ(p->editeur()->toPlainText(), "Pain, beurre et café");
    EXPECT_EQ(p->pos(), QPoint(80, 90));
    EXPECT_EQ(p->windowOpacity(), 1.0) << "a rate of 0 never makes it invisible";
    fermer(p);
}

TEST_F(PostItTest, APlaceNoScreenShowsAnyMoreComesBackOnThePrimaryScreen) {
    Contexte().SauverFenetre(TContexte::SectionPostIt("Loin"),
                             EtatFenetre{-5000, 9000, 222, 373, true, 0, true, true});
    QPointer<TForm_PostIt> p = ouvrir("Loin");
    const QRect ecran = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(ecran.contains(p->geometry())) << p->x() << ',' << p->y();
    fermer(p);
}

TEST_F(PostItTest, AnUnreadableTextIsKeptUnlessTheUserWritesOverIt) {
    QDir().mkpath(dossier);
    const QByteArray abime = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Liste{\\b ";
    testsupport::ecrireFichier(dossier + "/Abime.rtf", abime);
    QPointer<TForm_PostIt> p = ouvrir("Abime");
    ASSERT_TRUE(p->texteIllisible());
    fermer(p);
    EXPECT_EQ(testsupport::lireFichier(dossier + "/Abime.rtf"), abime);

    p = ouvrir("Abime");
    // Written over as a person types: the whole text selected and replaced.
    QTextCursor c(p->editeur()->document());
    c.select(QTextCursor::Document);
    c.insertText("Nouvelle liste");
    fermer(p);
    QTextDocument relu;
    rtf::lire(testsupport::lireFichier(dossier + "/Abime.rtf"), relu);
    EXPECT_EQ(relu.toPlainText(), "Nouvelle liste");
}

TEST_F(PostItTest, TheFrameMovesAndResizesDownToTheMinimumSize) {
    QPointer<TForm_PostIt> p = ouvrir("Cadre");
    p->setGeometry(100, 100, 373, 222);
    tirer(p->findChild<QWidget*>("_Panel3"), 30, 20);
    EXPECT_EQ(p->geometry(), QRect(130, 120, 373, 222));
    tirer(p->findChild<QWidget*>("Image3"), 10, -100);
    EXPECT_EQ(p->geometry(), QRect(130, 120, 383, 170)) << "the height stops at its minimum";
    // The left strip dragged right: the right edge stays, the width stops at its minimum.
    const int droite = p->geometry().right();
    tirer(p->findChild<QWidget*>("_Panel7"), 400, 0);
    EXPECT_EQ(p->width(), 205);
    EXPECT_EQ(p->geometry().right(), droite);
    tirer(p->findChild<QWidget*>("_Panel9"), 0, -30);
    EXPECT_EQ(p->geometry(), QRect(droite - 204, 90, 205, 200));
    fermer(p);
}

TEST_F(PostItTest, DeletingAsksThenTakesTheNameOutOfTheListAndKeepsTheFile) {
    r::PostItListe.ecrire({"Courses", "Bureau"});
    QPointer<TForm_PostIt> p = ouvrir("Bureau");
    p->editeur()->setPlainText("à garder");
    auto repondre = [&](QMessageBox::StandardButton bouton) {
        p->SupprimerPostIt();
        auto* q = p->findChild<QMessageBox*>("_QuestionSuppression");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->text(), "Le post it sera effacé définitivement\r\nVoulez-vous continuez ?");
        q->button(bouton)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    repondre(QMessageBox::No);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(r::PostItListe.lire(), (QStringList{"Courses", "Bureau"}));
    repondre(QMessageBox::Yes);
    EXPECT_TRUE(p.isNull());
    EXPECT_EQ(r::PostItListe.lire(), QStringList{"Courses"});
    EXPECT_TRUE(QFileInfo(dossier + "/Bureau.rtf").isFile());
}

// unrtf, an independent reader, finds the post-it's text in its file.
TEST_F(PostItTest, UnrtfReadsWhatAPostItWrites) {
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed (scripts/install-deps.sh installs it)";
    QPointer<TForm_PostIt> p = ouvrir("Rappel");
    p->editeur()->setHtml("Appeler <i>Léa</i> à 18 h<br>puis le garage");
    fermer(p);
    QProcess u;
    u.start(unrtf, {QStringLiteral("--nopict"), QStringLiteral("--text"), dossier + "/Rappel.rtf"});
    ASSERT_TRUE(u.waitForFinished(30000));
    ASSERT_EQ(u.exitCode(), 0);
    const QString texte = QString::fromLatin1(u.readAllStandardOutput());
    EXPECT_TRUE(texte.contains("Appeler Léa à 18 h")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("puis le garage")) << texte.toStdString();
}

} // namespace
