// The desk accessories without a window: the clock's stored appearance and texts, the date tool
// of each desktop, the calendar's weeks, where a restored window goes, and the machine report.
#include "accessories/Calendrier.h"
#include "accessories/Geometrie.h"
#include "accessories/Horloge.h"
#include "accessories/RapportMachine.h"
#include "accessories/USysInfoThread.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace horloge;

namespace {

struct AvecStoreVide : ::testing::Test {
    void SetUp() override { Contexte().SupprimerSection(""); }
};

} // namespace

// ---- The clock -------------------------------------------------------------------------------

using PoliceHorloge = AvecStoreVide;

TEST_F(PoliceHorloge, ReadsEmptyWithNothingStoredAndRoundTripsEveryField) {
    EXPECT_EQ(LirePolice(kLabelHeure), PoliceLabel{});
    EXPECT_EQ(LireCouleurFond(kPanelHeure), 0u);

    const PoliceLabel p{"DejaVu Serif", 18, 0x0000FFu, true, true, false, true};
    EcrirePolice(kLabelDate, p);
    EXPECT_EQ(LirePolice(kLabelDate), p);
    EXPECT_EQ(LirePolice(kLabelHeure), PoliceLabel{}); // per label
    // Stored under the names other parts of the program read (the catalogue, the data export).
    EXPECT_EQ(reglages::FontDialogHorlog_NomLabel_Date.lire(), "DejaVu Serif");
    EXPECT_EQ(reglages::FontDialogHorlog_TailleLabel_Date.lire(), 18);
    EXPECT_TRUE(reglages::FontDialogHorlog_fsStrikeOutLabel_Date.lire());
    EXPECT_FALSE(reglages::FontDialogHorlog_fsUnderlineLabel_Date.lire());

    // Turning a style off writes it off.
    EcrirePolice(kLabelDate, PoliceLabel{"DejaVu Serif", 18, 0x0000FFu});
    EXPECT_FALSE(LirePolice(kLabelDate).gras);
}

TEST_F(PoliceHorloge, ColoursKeepOnlyTheirTwentyFourColourBits) {
    EcrireCouleurFond(kPanelDate, 0xFF123456u);
    EXPECT_EQ(reglages::FontDialogHorlog_CouleurFondPanel_Date.lire(), 0x123456);
    // A value written by something else, with high bits set (or negative), reads as its colour.
    reglages::FontDialogHorlog_CouleurFondPanel_Horloge.ecrire(qint32(0x80ABCDEF));
    EXPECT_EQ(LireCouleurFond(kPanelHeure), 0xABCDEFu);
    reglages::FontDialogHorlog_Couleurlabel_Horloge.ecrire(-1);
    EXPECT_EQ(LirePolice(kLabelHeure).couleur, 0xFFFFFFu);

    EXPECT_EQ(rgbDepuisBgr(0x00332211u), 0x112233u);
    EXPECT_EQ(bgrDepuisRgb(0xFF112233u), 0x332211u);
}

TEST_F(PoliceHorloge, ASizeThatIsNotPositiveIsNeverStoredAndReadsAsTheDefault) {
    EcrirePolice(kLabelHeure, PoliceLabel{"A", 14});
    for (int taille : {0, -1, -40}) {
        EcrirePolice(kLabelHeure, PoliceLabel{"B", taille});
        EXPECT_EQ(reglages::FontDialogHorlog_Taillelabel_Horloge.lire(), 14) << taille;
    }
    reglages::FontDialogHorlog_Taillelabel_Horloge.ecrire(-12);
    EXPECT_EQ(LirePolice(kLabelHeure).taille, 0);
}

TEST(TexteHorloge, BlackOnBlackTurnsWhiteOnly) {
    EXPECT_EQ(CouleurLisible(0, 0), kBlanc);
    EXPECT_EQ(CouleurLisible(0, 0x0000FFu), 0u);
    EXPECT_EQ(CouleurLisible(0x00FF00u, 0), 0x00FF00u);
}

TEST(TexteHorloge, TimeWithAndWithoutSeconds) {
    struct Cas {
        QTime t;
        bool secondes;
        const char* texte;
    };
    for (const Cas& c : {Cas{{9, 5, 3}, true, " 09:05:03 "}, Cas{{9, 5, 3}, false, " 09:05 "},
                         Cas{{23, 59, 59}, true, " 23:59:59 "}, Cas{{0, 0, 0}, false, " 00:00 "}})
        EXPECT_EQ(TexteHeure(c.t, c.secondes), QLatin1String(c.texte));
    const QString longue = TexteHeureLongue(QTime(14, 7, 9));
    EXPECT_TRUE(longue.startsWith(u' ') && longue.endsWith(u' ')) << longue.toStdString();
    EXPECT_TRUE(longue.contains(QLatin1String("07"))) << longue.toStdString();
}

TEST(TexteHorloge, OpacityFromTheTranslucencySettings) {
    struct Cas {
        bool transparent;
        qint32 taux;
        std::optional<double> opacite;
    };
    for (const Cas& c : {Cas{false, 128, std::nullopt}, Cas{true, 255, 1.0}, Cas{true, 51, 0.2},
                         Cas{true, 0, 250 / 255.0}, Cas{true, -5, 250 / 255.0}, Cas{true, 1000, 1.0}})
        EXPECT_EQ(Opacite(c.transparent, c.taux), c.opacite) << c.transparent << " " << c.taux;
}

TEST(OutilDateHeure, EachDesktopItsOwnToolWhenInstalled) {
    const QStringList tous = {"gnome-control-center", "cinnamon-settings", "systemsettings"};
    auto installe = [](QStringList l) { return [l](const QString& p) { return l.contains(p); }; };
    struct Cas {
        const char* bureaux;
        QStringList installes;
        std::optional<Commande> commande;
    };
    const Commande gnome{"gnome-control-center", {"datetime"}};
    const Commande cinnamon{"cinnamon-settings", {"calendar"}};
    const Commande kde{"systemsettings", {"kcm_clock"}};
    for (const Cas& c :
         {Cas{"GNOME", tous, gnome}, Cas{"ubuntu:GNOME", tous, gnome}, Cas{"X-Cinnamon", tous, cinnamon},
          Cas{"KDE", tous, kde}, Cas{"KDE", {"gnome-control-center"}, std::nullopt},
          Cas{"XFCE", tous, std::nullopt}, Cas{"", tous, std::nullopt},
          Cas{"Unity:KDE:GNOME", {"gnome-control-center"}, gnome}})
        EXPECT_EQ(OutilDateHeure(QLatin1String(c.bureaux), installe(c.installes)), c.commande) << c.bureaux;
}

// ---- The calendar and window places ----------------------------------------------------------

TEST(Calendrier, IsoWeekNumbersAroundTheNewYear) {
    struct Cas {
        QDate d;
        SemaineIso s;
    };
    for (const Cas& c :
         {Cas{{2021, 1, 1}, {2020, 53}}, Cas{{2021, 1, 4}, {2021, 1}}, Cas{{2026, 12, 31}, {2026, 53}},
          Cas{{2027, 1, 1}, {2026, 53}}, Cas{{2024, 12, 30}, {2025, 1}}, Cas{{2026, 12, 12}, {2026, 50}}})
        EXPECT_EQ(SemaineDe(c.d), c.s) << c.d.toString(Qt::ISODate).toStdString();
    for (QDate d(2019, 1, 1); d.year() < 2029; d = d.addDays(1)) {
        int annee = 0;
        ASSERT_EQ(SemaineDe(d).numero, d.weekNumber(&annee));
        ASSERT_EQ(SemaineDe(d).annee, annee);
    }
}

TEST(Calendrier, WeeksOfAMonth) {
    EXPECT_EQ(SemainesDuMois(2021, 1), (QList<int>{53, 1, 2, 3, 4}));
    EXPECT_EQ(SemainesDuMois(2026, 12), (QList<int>{49, 50, 51, 52, 53}));
    EXPECT_EQ(SemainesDuMois(2027, 1), (QList<int>{53, 1, 2, 3, 4}));
    EXPECT_EQ(SemainesDuMois(2021, 5), (QList<int>{17, 18, 19, 20, 21, 22})); // six rows
    EXPECT_EQ(SemainesDuMois(2021, 2), (QList<int>{5, 6, 7, 8}));             // February on four whole weeks
    EXPECT_TRUE(SemainesDuMois(2021, 13).isEmpty());
}

TEST(Geometrie, AWindowOffEveryScreenMovesOntoThePrimaryOne) {
    const QRect principal(0, 0, 1920, 1080), second(1920, 0, 1280, 1024);
    const QList<QRect> ecrans{principal, second};
    struct Cas {
        QRect fenetre;
        QPoint attendu;
    };
    for (const Cas& c : {Cas{{100, 100, 200, 80}, {100, 100}},     // on the primary screen
                         Cas{{2500, 300, 200, 80}, {2500, 300}},   // on the second one
                         Cas{{1900, 50, 200, 80}, {1900, 50}},     // across both
                         Cas{{3300, 300, 200, 80}, {1720, 300}},   // right of everything
                         Cas{{-5000, -5000, 200, 80}, {0, 0}},     // far above and left
                         Cas{{1910, 1070, 200, 80}, {1720, 1000}}, // a 10-pixel corner is not enough
                         Cas{{500, 2000, 3000, 90}, {0, 990}}})    // larger than the screen
        EXPECT_EQ(PositionVisible(c.fenetre, ecrans, principal), c.attendu)
            << c.fenetre.x() << "," << c.fenetre.y();
    EXPECT_EQ(PositionVisible({-500, 0, 10, 10}, {}, QRect()), QPoint(-500, 0)); // no screen at all
}

// ---- The machine report ----------------------------------------------------------------------

namespace {

QList<SectionRapport> sectionsEssai() {
    return {{"CPU", {"CPU: Essai 3000", "Logical processors: 4"}},
            {"Engines", {}},
            {"DirectX", {"DirectX: none"}}};
}

} // namespace

TEST(Rapport, LayoutOfTheReportAndOfWhatTheWindowShows) {
    const QStringList rapport = TexteRapport(sectionsEssai());
    const QStringList attendu = {
        rapport.first(), "",        "CPU", "---",     "CPU: Essai 3000", "Logical processors: 4", "",
        "Engines",       "-------", "",    "DirectX", "-------",         "DirectX: none"};
    EXPECT_EQ(rapport, attendu);

    const QStringList montre = LignesAffichees(rapport);
    EXPECT_EQ(montre.mid(0, 3), (QStringList{"", "Informations Bavardin", "-----------"}));
    EXPECT_EQ(montre.mid(3), attendu.mid(1)); // the banner line is gone
}

TEST(Rapport, TheFileEndsEveryLineWithCrLfInWindows1252) {
    EXPECT_EQ(TexteFichier({"", "Informations Bavardin", "Mémoire"}),
              QByteArray("\r\nInformations Bavardin\r\nM\xE9moire\r\n"));
    EXPECT_EQ(TexteFichier({}), QByteArray());
}

TEST(Rapport, KilobytesWithTheLocaleThousandsSeparator) {
    EXPECT_EQ(FormatKo(4194304, QLocale(QLocale::English, QLocale::UnitedStates)), "4,194,304 KB");
    EXPECT_EQ(FormatKo(4194304, QLocale(QLocale::German, QLocale::Germany)), "4.194.304 KB");
    EXPECT_EQ(FormatKo(512, QLocale(QLocale::English, QLocale::UnitedStates)), "512 KB");
    // A bare C locale gets French, whose separator the saved report's code page can hold.
    EXPECT_EQ(FormatKo(4194304, QLocale::c()), QString::fromUtf8("4\u00A0194\u00A0304 KB"));
    EXPECT_EQ(FormatKo(4194304, QLocale(QLocale::French, QLocale::France)), FormatKo(4194304, QLocale::c()));
}

TEST(Rapport, ReadersOfTheSystemFiles) {
    const InfoProcesseur p =
        AnalyserCpuinfo("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R)  Core\n"
                        "cpu MHz\t\t: 2112.003\ncache size\t: 8192 KB\nphysical id\t: 0\n"
                        "cpu cores\t: 2\nflags\t\t: fpu sse2 avx2\n\n"
                        "processor\t: 1\nphysical id\t: 0\nmodel name\t: other\n");
    EXPECT_EQ(p.processeurs, 2);
    EXPECT_EQ(p.modele, "Intel(R) Core");
    EXPECT_EQ(p.fabricant, "GenuineIntel");
    EXPECT_EQ(p.boitiers, 1);
    EXPECT_EQ(p.coeurs, 2);
    EXPECT_DOUBLE_EQ(p.mhz, 2112.003);
    EXPECT_EQ(p.drapeaux, (QStringList{"fpu", "sse2", "avx2"}));

    const auto m = AnalyserMeminfo("MemTotal:       16318440 kB\nMemAvailable: 1024 kB\nHugePages_Total: 0\n"
                                   "Broken: x kB\nNegative: -5 kB\n:12\n");
    EXPECT_EQ(m.value("MemTotal"), 16318440);
    EXPECT_EQ(m.value("MemAvailable"), 1024);
    EXPECT_TRUE(m.contains("HugePages_Total"));
    EXPECT_FALSE(m.contains("Broken"));
    EXPECT_FALSE(m.contains("Negative"));

    const auto montages =
        AnalyserMontages("/dev/sda1 / ext4 rw 0 0\nsrv:/partage /mnt/mon\\040partage nfs4 rw 0 0\n"
                         "incomplete\n\\ / x 0 0\n");
    ASSERT_EQ(montages.size(), 3);
    EXPECT_EQ(montages[1].dossier, "/mnt/mon partage");
    EXPECT_EQ(montages[2].peripherique, "\\");

    const auto os =
        AnalyserOsRelease("# comment\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n=x\n  =y\n");
    EXPECT_FALSE(os.contains(""));
    EXPECT_EQ(os.value("PRETTY_NAME"), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(os.value("ID"), "debian");
}

TEST(Rapport, OnlyLocalDisksAreAskedForTheirSizes) {
    struct Cas {
        const char *peripherique, *type;
        GenreMontage genre;
    };
    for (const Cas& c :
         {Cas{"/dev/sda1", "ext4", GenreMontage::Local}, Cas{"overlay", "overlay", GenreMontage::Local},
          Cas{"srv:/x", "nfs4", GenreMontage::NonInterroge},
          Cas{"//srv/x", "cifs", GenreMontage::NonInterroge},
          Cas{"sshfs#u@h:", "fuse.sshfs", GenreMontage::NonInterroge},
          Cas{"gvfsd-fuse", "fuse.gvfsd-fuse", GenreMontage::NonInterroge},
          Cas{"systemd-1", "autofs", GenreMontage::NonInterroge},
          Cas{"/dev/loop3", "squashfs", GenreMontage::NonInterroge},
          Cas{"proc", "proc", GenreMontage::Systeme}, Cas{"tmpfs", "tmpfs", GenreMontage::Systeme},
          Cas{"cgroup2", "cgroup2", GenreMontage::Systeme}})
        EXPECT_EQ(GenreDe({c.peripherique, "/point", c.type}), c.genre) << c.type;
}

TEST(Rapport, EverySectionIsThereInOrderWhateverTheSourcesLack) {
    QTemporaryDir vide;
    EntreeExamen e;
    e.racine = vide.path();
    e.systemeReel = false;
    const QList<SectionRapport> s = ExaminerMachine(e);
    ASSERT_EQ(s.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s[i].titre, QLatin1String(kTitresSections[i]));
    const QStringList texte = TexteRapport(s);
    EXPECT_TRUE(texte.contains(QStringLiteral("Advanced Power Management")));
    EXPECT_TRUE(texte.contains(QString(25, u'-')));
}

TEST(Rapport, ReadsTheMachineFromItsFiles) {
    QTemporaryDir racine;
    auto ecrire = [&](const QString& chemin, const QByteArray& contenu) {
        QDir().mkpath(QFileInfo(racine.path() + chemin).path());
        testsupport::ecrireFichier(racine.path() + chemin, contenu);
    };
    ecrire("/proc/cpuinfo", "processor : 0\nmodel name : Processeur d'essai\n");
    ecrire("/proc/meminfo", "MemTotal: 4194304 kB\nMemAvailable: 1048576 kB\n");
    ecrire("/proc/self/mounts",
           "/dev/sda1 / ext4 rw 0 0\nsrv:/x /mnt/x nfs4 rw 0 0\nproc /proc proc rw 0 0\n");
    ecrire("/sys/class/power_supply/BAT0/type", "Battery\n");
    ecrire("/sys/class/power_supply/BAT0/status", "Discharging\n");
    ecrire("/sys/class/power_supply/BAT0/capacity", "81\n");
    ecrire("/proc/asound/cards",
           " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n                      HDA Intel at 0xf\n");
    ecrire("/etc/os-release", "PRETTY_NAME=\"Essai 1\"\n");
    EntreeExamen e;
    e.racine = racine.path();
    e.systemeReel = false;
    e.plateforme = "offscreen";
    e.ecrans = {EcranInfo{"Ecran1", "", "", QRect(0, 0, 800, 600), 24, 60, 96, 1}};
    const QList<SectionRapport> s = ExaminerMachine(e);
    ASSERT_EQ(s.size(), 12);
    EXPECT_TRUE(s[1].lignes.contains("Name: Essai 1"));
    EXPECT_TRUE(s[2].lignes.contains("CPU: Processeur d'essai"));
    EXPECT_TRUE(s[3].lignes.contains("Physical memory: " + FormatKo(4194304)));
    EXPECT_TRUE(s[3].lignes.contains("Memory load: 75%"));
    EXPECT_TRUE(s[4].lignes.contains("Screen 0: Ecran1"));
    EXPECT_TRUE(s[4].lignes.contains("  Resolution: 800 x 600 at 0, 0"));
    EXPECT_TRUE(s[5].lignes.contains("Battery BAT0: Discharging, 81%"));
    EXPECT_TRUE(s[6].lignes.contains("Sound card: HDA-Intel - HDA Intel PCH"));
    EXPECT_TRUE(s[9].lignes.first().startsWith("SQLite: 3."));
    EXPECT_EQ(s[11].lignes, (QStringList{"/dev/sda1 on / (ext4)", "srv:/x on /mnt/x (nfs4): not examined"}));
}

TEST(Rapport, AnInterruptedExaminationStopsBetweenSections) {
    int appels = 0;
    const auto s = ExaminerMachine(EntreeExamen{}, [&] { return ++appels > 3; });
    EXPECT_EQ(s.size(), 3);
}

// ---- The worker --------------------------------------------------------------------------------

TEST(SysInfoThread, HandsTheWholeReportToTheThreadThatStartedIt) {
    QObject recepteur;
    QStringList recu;
    Qt::HANDLE filRecu = nullptr;
    auto fil = std::make_unique<TSysInfoThread>(EntreeExamen{});
    QObject::connect(fil.get(), &TSysInfoThread::rapportPret, &recepteur, [&](const QStringList& r) {
        recu = r;
        filRecu = QThread::currentThreadId();
    });
    fil->start();
    ASSERT_TRUE(testsupport::tourner([&] { return !recu.isEmpty(); }));
    EXPECT_EQ(filRecu, QThread::currentThreadId());
    for (const char* titre : kTitresSections)
        EXPECT_TRUE(recu.contains(QLatin1String(titre))) << titre;
    EXPECT_TRUE(TSysInfoThread::terminer(std::move(fil)));
}

TEST(SysInfoThread, StoppedEarlyItSendsNothing) {
    QObject recepteur;
    QList<QStringList> recus;
    auto fil = std::make_unique<TSysInfoThread>(EntreeExamen{});
    QObject::connect(fil.get(), &TSysInfoThread::rapportPret, &recepteur,
                     [&](const QStringList& r) { recus << r; });
    fil->start();
    fil->requestInterruption();
    EXPECT_TRUE(TSysInfoThread::terminer(std::move(fil)));
    QCoreApplication::processEvents();
    // Either it had finished before the stop, or it sent nothing: never a partial report.
    ASSERT_LE(recus.size(), 1);
    if (!recus.isEmpty()) {
        EXPECT_TRUE(recus.first().contains(QStringLiteral("Drives")));
    }
}

TEST(SysInfoThread, AnOwnerNeverWaitsLongerThanItsLimit) {
    // A source that blocks (a pipe whose writer stays silent) stands for anything unforeseen.
    QTemporaryDir racine;
    QDir().mkpath(racine.path() + "/sys/class/dmi/id");
    const QByteArray tube = QFile::encodeName(racine.path() + "/sys/class/dmi/id/sys_vendor");
    ASSERT_EQ(::mkfifo(tube.constData(), 0600), 0);
    EntreeExamen e;
    e.racine = racine.path();
    e.systemeReel = false;
    auto fil = std::make_unique<TSysInfoThread>(e);
    bool recu = false;
    QObject recepteur;
    QObject::connect(fil.get(), &TSysInfoThread::rapportPret, &recepteur, [&] { recu = true; });
    QPointer<TSysInfoThread> garde = fil.get();
    fil->start();
    // Opening the writing end succeeds only once the worker holds the reading end.
    int ecrivain = -1;
    ASSERT_TRUE(testsupport::attendre(
        [&] { return (ecrivain = ::open(tube.constData(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    EXPECT_FALSE(TSysInfoThread::terminer(std::move(fil), 50));
    ASSERT_FALSE(garde.isNull()); // left to end on its own
    // Unblocked, it ends, sends nothing (it was asked to stop) and deletes itself.
    ::close(ecrivain);
    ASSERT_TRUE(testsupport::tourner([&] { return garde.isNull(); }));
    EXPECT_FALSE(recu);
}
