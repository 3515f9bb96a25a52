// BavardinMAJ as the program starts it: a copy of it in a temporary program folder, beside a
// "Bavardin" that is only a shell script noting each of its starts. Nothing here touches the
// network, and the real program is never run.
#include "core/Cp1252.h"
#include "core/Execution.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "tests/support/TestSupport.h"
#include "updater/MiseAJour.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr QFileDevice::Permissions kExecutable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
    QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// Built at run time: a literal marker would give this test program a version record of its own.
QByteArray enregistrement(const QByteArray& version) {
    return QByteArray("bavardin_version_record:").toUpper() + version + ';';
}

// A program that notes each of its starts, with its version, in "lancements.txt" beside itself.
// Without a version it carries no record.
QByteArray fauxProgramme(const QByteArray& version) {
    QByteArray script = "#!/bin/sh\n";
    if (!version.isEmpty())
        script += "# " + enregistrement(version) + "\n";
    script += "echo " + (version.isEmpty() ? QByteArray("sans-version") : version) +
              " >> \"$(dirname \"$0\")/lancements.txt\"\n";
    return script;
}

void ecrireProgramme(const QString& chemin, const QByteArray& contenu) {
    testsupport::ecrireFichier(chemin, contenu);
    QFile::setPermissions(chemin, kExecutable);
}

using testsupport::attendre;

mode_t mode(const QString& chemin) {
    struct stat st {};
    if (::stat(QFile::encodeName(chemin).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Every name in the folder, hidden ones too: a temporary left behind shows here.
QStringList noms(const QString& dossier) {
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

struct UpdaterTest : ::testing::Test {
    QTemporaryDir racine;
    // The program's settings, where the updater looks for them (not under the test's own name).
    TContexte contexte{QStringLiteral("Bavardin")};
    QString dossier, dossierMiseAJour, programme, copie, execution;

    void SetUp() override {
        ASSERT_EQ(&Contexte(), &contexte);
        dossier = racine.filePath("bin");
        dossierMiseAJour = racine.filePath("maj");
        ASSERT_TRUE(QDir().mkpath(dossier) && QDir().mkpath(dossierMiseAJour));
        ASSERT_TRUE(QFile::copy(BAVARDINMAJ_EXE, QDir(dossier).filePath("BavardinMAJ")));
        QFile::setPermissions(QDir(dossier).filePath("BavardinMAJ"), kExecutable);
        programme = QDir(dossier).filePath("Bavardin");
        ecrireProgramme(programme, fauxProgramme("2.6.1.0"));
        copie = QDir(dossierMiseAJour).filePath("Bavardin");
        reglages::Edit_RepertoireMAJ.ecrire(dossierMiseAJour);
        reglages::MiseAJourRefusee.ecrire(QString());
        const std::optional<QString> d = DossierExecution();
        ASSERT_TRUE(d);
        execution = *d;
    }

    std::unique_ptr<QProcess>
    lancerUpdater(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QDir(dossier).filePath("BavardinMAJ"), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }
    QString verrou(const char* nom) const { return FichierVerrou(execution, QLatin1String(nom)); }
    QByteArray lancements() const {
        return testsupport::lireFichier(QDir(dossier).filePath("lancements.txt"));
    }
    QString anomalies() const {
        return cp1252::decode(testsupport::lireFichier(QDir(dossier).filePath("Anomalies.log")));
    }
    qsizetype entreesAnomalies() const { return anomalies().count(QString(59, u'*')); }
};

TEST_F(UpdaterTest, InstallsTheCopyWholeThenStartsIt) {
    // Copied from a share, the copy need not be executable: the installed program is.
    const QByteArray nouveau = fauxProgramme("2.6.2.0");
    testsupport::ecrireFichier(copie, nouveau);
    QFile::setPermissions(copie, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    reglages::MiseAJourRefusee.ecrire(" V2.6.2.0");

    auto p = lancerUpdater();
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), kSortieNormale) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(attendre([&] { return !lancements().isEmpty(); }));
    EXPECT_EQ(lancements(), "2.6.2.0\n");
    EXPECT_EQ(testsupport::lireFichier(programme), nouveau);
    EXPECT_EQ(mode(programme), 0755u);
    EXPECT_EQ(noms(dossier), QStringList({"Bavardin", "BavardinMAJ", "lancements.txt"}));
    EXPECT_EQ(reglages::MiseAJourRefusee.lire(), "");
    EXPECT_FALSE(QFile::exists(verrou("BAVARDINMAJ")));
}

struct CopieRefusee {
    const char* cas;
    enum { SansEnregistrement, Absente, Dossier } copie;
    const char* raison;
};

void PrintTo(const CopieRefusee& c, std::ostream* os) {
    *os << c.cas;
}

struct CopieRefuseeTest : UpdaterTest, ::testing::WithParamInterface<CopieRefusee> {};

TEST_P(CopieRefuseeTest, TheOldProgramStaysAndStartsAndTheCopyIsRemembered) {
    switch (GetParam().copie) {
    case CopieRefusee::SansEnregistrement:
        ecrireProgramme(copie, fauxProgramme(""));
        break;
    case CopieRefusee::Absente:
        break;
    case CopieRefusee::Dossier:
        ASSERT_TRUE(QDir().mkpath(copie));
        break;
    }
    const QByteArray ancien = testsupport::lireFichier(programme);

    auto p = lancerUpdater();
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), kSortieNormale) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(attendre([&] { return !lancements().isEmpty(); }));
    EXPECT_EQ(lancements(), "2.6.1.0\n");
    EXPECT_EQ(testsupport::lireFichier(programme), ancien);
    EXPECT_EQ(noms(dossier), QStringList({"Anomalies.log", "Bavardin", "BavardinMAJ", "lancements.txt"}));
    EXPECT_EQ(entreesAnomalies(), 1);
    EXPECT_TRUE(
        anomalies().contains(QStringLiteral("La copie de mise à jour %1 %2").arg(copie, GetParam().raison)))
        << anomalies().toStdString();
    EXPECT_TRUE(anomalies().contains(QStringLiteral(": elle n'est pas installée")));
    EXPECT_EQ(reglages::MiseAJourRefusee.lire(), "Version Inconnue");
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopieRefuseeTest,
    ::testing::Values(CopieRefusee{"WithoutAVersionRecord", CopieRefusee::SansEnregistrement,
                                   "n'a pas d'enregistrement de version"},
                      CopieRefusee{"Missing", CopieRefusee::Absente, "est introuvable"},
                      CopieRefusee{"Unreadable", CopieRefusee::Dossier, "est illisible"}),
    [](const auto& info) { return std::string(info.param.cas); });

TEST_F(UpdaterTest, WaitsForTheOldInstanceToLetGo) {
    const QByteArray nouveau = fauxProgramme("2.6.2.0");
    ecrireProgramme(copie, nouveau);
    const QByteArray ancien = testsupport::lireFichier(programme);
    QLockFile instance(verrou("BAVARDIN"));
    instance.setStaleLockTime(0);
    ASSERT_TRUE(instance.tryLock(0));

    auto p = lancerUpdater();
    // About a second while the old instance still runs: nothing replaced, nothing started.
    EXPECT_FALSE(p->waitForFinished(1000));
    EXPECT_EQ(testsupport::lireFichier(programme), ancien);
    EXPECT_TRUE(lancements().isEmpty());

    instance.unlock();
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), kSortieNormale) << p->readAllStandardError().toStdString();
    ASSERT_TRUE(attendre([&] { return !lancements().isEmpty(); }));
    EXPECT_EQ(lancements(), "2.6.2.0\n");
    EXPECT_EQ(testsupport::lireFichier(programme), nouveau);
}

struct Abandon {
    const char* cas;
    bool sansDossierPrive; // otherwise the old instance holds its lock throughout
    int code;
    const char* raison;
};

void PrintTo(const Abandon& a, std::ostream* os) {
    *os << a.cas;
}

struct AbandonTest : UpdaterTest, ::testing::WithParamInterface<Abandon> {};

TEST_P(AbandonTest, NothingIsInstalledOrStarted) {
    ecrireProgramme(copie, fauxProgramme("2.6.2.0"));
    const QByteArray ancien = testsupport::lireFichier(programme);
    reglages::MiseAJourRefusee.ecrire(" V2.6.0.9");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QLockFile instance(verrou("BAVARDIN"));
    instance.setStaleLockTime(0);
    if (GetParam().sansDossierPrive) {
        // The session's runtime folder and the fallback in the temporary folder are both open to
        // others (refused on their mode, which holds even for root).
        const QString ouvert = racine.filePath("run-ouvert");
        const QString repli = racine.filePath("tmp/bavardin-%1").arg(::geteuid());
        ASSERT_TRUE(QDir().mkpath(ouvert) && QDir().mkpath(repli));
        QFile::setPermissions(ouvert, kExecutable);
        QFile::setPermissions(repli, kExecutable);
        env.insert("XDG_RUNTIME_DIR", ouvert);
        env.insert("TMPDIR", racine.filePath("tmp"));
    } else {
        ASSERT_TRUE(instance.tryLock(0));
        env.insert("BAVARDINMAJ_ATTENTE_MS", "300");
    }

    auto p = lancerUpdater(env);
    ASSERT_TRUE(p->waitForFinished(10000));
    EXPECT_EQ(p->exitCode(), GetParam().code) << p->readAllStandardError().toStdString();
    EXPECT_EQ(entreesAnomalies(), 1);
    EXPECT_TRUE(anomalies().contains(QString::fromUtf8(GetParam().raison))) << anomalies().toStdString();
    EXPECT_TRUE(anomalies().contains(QStringLiteral("mise à jour abandonnée")));
    EXPECT_EQ(testsupport::lireFichier(programme), ancien);
    EXPECT_EQ(noms(dossier), QStringList({"Anomalies.log", "Bavardin", "BavardinMAJ"}));
    EXPECT_EQ(reglages::MiseAJourRefusee.lire(), " V2.6.0.9");
}

INSTANTIATE_TEST_SUITE_P(Abandons, AbandonTest,
                         ::testing::Values(Abandon{"TheOldInstanceNeverEnds", false, kSortieProgrammeActif,
                                                   "Bavardin ne s'est pas arrêté"},
                                           Abandon{"NoPrivateRuntimeFolder", true, kSortieSansDossier,
                                                   "Aucun dossier privé"}),
                         [](const auto& info) { return std::string(info.param.cas); });

TEST_F(UpdaterTest, ASecondUpdaterLeavesAtOnceAndTheProgramStartsOnce) {
    const QByteArray nouveau = fauxProgramme("2.6.2.0");
    ecrireProgramme(copie, nouveau);
    QLockFile instance(verrou("BAVARDIN"));
    instance.setStaleLockTime(0);
    ASSERT_TRUE(instance.tryLock(0));

    auto premier = lancerUpdater();
    ASSERT_TRUE(attendre([&] { return QFile::exists(verrou("BAVARDINMAJ")); }));
    auto second = lancerUpdater();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), kSortieNormale);
    EXPECT_EQ(premier->state(), QProcess::Running);
    EXPECT_TRUE(lancements().isEmpty());

    instance.unlock();
    ASSERT_TRUE(premier->waitForFinished(10000));
    EXPECT_EQ(premier->exitCode(), kSortieNormale) << premier->readAllStandardError().toStdString();
    ASSERT_TRUE(attendre([&] { return !lancements().isEmpty(); }));
    EXPECT_EQ(lancements(), "2.6.2.0\n");
    EXPECT_EQ(testsupport::lireFichier(programme), nouveau);
    EXPECT_EQ(entreesAnomalies(), 0);
}

TEST(InstallerCopie, ReplacesTheTargetByARenameNeverInPlace) {
    QTemporaryDir dir;
    const QString cible = dir.filePath("prog/Bavardin");
    const QString copie = dir.filePath("maj/Bavardin");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("prog")) && QDir().mkpath(dir.filePath("maj")));
    const QByteArray ancien = fauxProgramme("2.6.1.0");
    // Several blocks, with a record near the end: the copy goes whole, not one block.
    const QByteArray nouveau =
        fauxProgramme("") + QByteArray(3 << 20, '#') + "\n# " + enregistrement("2.6.2.0");
    ecrireProgramme(cible, ancien);
    testsupport::ecrireFichier(copie, nouveau);
    QFile ouvert(cible);
    ASSERT_TRUE(ouvert.open(QIODevice::ReadOnly));

    EXPECT_EQ(installerCopie(copie, cible), std::nullopt);
    EXPECT_EQ(testsupport::lireFichier(cible), nouveau);
    EXPECT_EQ(mode(cible), 0755u);
    EXPECT_EQ(noms(dir.filePath("prog")), QStringList{"Bavardin"});
    // A running program keeps reading the file it was started from.
    EXPECT_EQ(ouvert.readAll(), ancien);
}

TEST(InstallerCopie, AFailureLeavesTheTargetAsItWasAndNoTemporary) {
    enum class Copie { Valide, Absente, Dossier, SansEnregistrement };
    enum class Cible { Fichier, DossierAbsent, Dossier };
    const struct {
        const char* cas;
        Copie copie;
        Cible cible;
        const char* raison;
    } cas[] = {
        {"target folder missing", Copie::Valide, Cible::DossierAbsent,
         "Impossible de créer un fichier temporaire"},
        {"target is a folder", Copie::Valide, Cible::Dossier, "Impossible de remplacer"},
        {"copy missing", Copie::Absente, Cible::Fichier, "est introuvable"},
        {"copy unreadable", Copie::Dossier, Cible::Fichier, "est illisible"},
        {"copy without record", Copie::SansEnregistrement, Cible::Fichier,
         "n'a pas d'enregistrement de version"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        QTemporaryDir dir;
        const QString prog = dir.filePath("prog");
        const QString copie = dir.filePath("maj/Bavardin");
        ASSERT_TRUE(QDir().mkpath(prog) && QDir().mkpath(dir.filePath("maj")));
        switch (c.copie) {
        case Copie::Valide:
            testsupport::ecrireFichier(copie, fauxProgramme("2.6.2.0"));
            break;
        case Copie::Absente:
            break;
        case Copie::Dossier:
            ASSERT_TRUE(QDir().mkpath(copie));
            break;
        case Copie::SansEnregistrement:
            testsupport::ecrireFichier(copie, fauxProgramme(""));
            break;
        }
        QString cible = prog + "/Bavardin";
        const QByteArray ancien = fauxProgramme("2.6.1.0");
        switch (c.cible) {
        case Cible::Fichier:
            ecrireProgramme(cible, ancien);
            break;
        case Cible::DossierAbsent:
            cible = prog + "/absent/Bavardin";
            break;
        case Cible::Dossier:
            ASSERT_TRUE(QDir().mkpath(cible));
            testsupport::ecrireFichier(cible + "/garde", ancien);
            break;
        }
        const QStringList avant = noms(prog);

        const std::optional<QString> erreur = installerCopie(copie, cible);
        ASSERT_TRUE(erreur);
        EXPECT_TRUE(erreur->contains(QString::fromUtf8(c.raison))) << erreur->toStdString();
        EXPECT_TRUE(erreur->endsWith(QStringLiteral(": elle n'est pas installée"))) << erreur->toStdString();
        EXPECT_EQ(noms(prog), avant);
        EXPECT_EQ(testsupport::lireFichier(c.cible == Cible::Dossier ? cible + "/garde" : cible),
                  c.cible == Cible::DossierAbsent ? QByteArray() : ancien);
    }
}

TEST(AttendreVerrouLibre, OnlyALivingOwnerKeepsTheLock) {
    QTemporaryDir dir;
    const QString chemin = dir.filePath("BAVARDIN.lock");
    EXPECT_TRUE(attendreVerrouLibre(chemin, 0ms)); // nobody ever took it
    EXPECT_FALSE(QFile::exists(chemin));           // and the check leaves no lock behind

    {
        QLockFile instance(chemin);
        instance.setStaleLockTime(0);
        ASSERT_TRUE(instance.tryLock(0));
        EXPECT_FALSE(attendreVerrouLibre(chemin, 300ms));
        instance.unlock();
        EXPECT_TRUE(attendreVerrouLibre(chemin, 0ms));
    }

    // An instance that died without letting go: its lock file stays, naming a process that is gone.
    QProcess mort;
    mort.start("true", {});
    ASSERT_TRUE(mort.waitForStarted(5000));
    const qint64 pid = mort.processId();
    ASSERT_TRUE(mort.waitForFinished(5000));
    QByteArray contenu;
    {
        QLockFile modele(dir.filePath("modele.lock"));
        ASSERT_TRUE(modele.tryLock(0));
        contenu = testsupport::lireFichier(dir.filePath("modele.lock"));
    }
    contenu = QByteArray::number(pid) + contenu.mid(contenu.indexOf('\n'));
    testsupport::ecrireFichier(chemin, contenu);
    EXPECT_TRUE(attendreVerrouLibre(chemin, 0ms));
}

} // namespace
