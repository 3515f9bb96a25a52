#include "core/Execution.h"
#include "shell/JustOne.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t mode(const QString& chemin) {
    struct stat st {};
    ::lstat(QFile::encodeName(chemin).constData(), &st);
    return st.st_mode & 07777;
}

// Points the runtime and temporary folders elsewhere for one test, and puts them back.
struct Dossiers : ::testing::Test {
    QTemporaryDir dir;
    QByteArray ancienRuntime = qgetenv("XDG_RUNTIME_DIR");
    QByteArray ancienTmp = qgetenv("TMPDIR");
    QString repli = dir.filePath("tmp/bavardin-") + QString::number(::geteuid());

    void SetUp() override {
        QDir().mkpath(dir.filePath("tmp"));
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
    }
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", ancienRuntime);
        qputenv("TMPDIR", ancienTmp);
    }
};

} // namespace

TEST_F(Dossiers, APrivateRuntimeFolderIsUsedAsItIs) {
    const QString runtime = dir.filePath("run");
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    EXPECT_EQ(DossierExecution(), runtime);
}

TEST_F(Dossiers, WithoutAPrivateRuntimeFolderAPrivateOneIsMadeInTheTemporaryFolder) {
    for (const QByteArray& runtime : {QByteArray(), dir.filePath("ouvert").toUtf8()}) {
        QDir().mkpath(dir.filePath("ouvert"));
        ::chmod(QFile::encodeName(dir.filePath("ouvert")).constData(), 0755); // others may enter
        qputenv("XDG_RUNTIME_DIR", runtime);
        const mode_t ancien = ::umask(0);
        EXPECT_EQ(DossierExecution(), repli) << runtime.constData();
        ::umask(ancien);
        EXPECT_EQ(mode(repli), 0700u);
        ::rmdir(QFile::encodeName(repli).constData());
    }
}

TEST_F(Dossiers, AFallbackFolderThatIsNotOursOrNotPrivateIsRefused) {
    qputenv("XDG_RUNTIME_DIR", "");
    QString raison;
    // Open to others.
    ::mkdir(QFile::encodeName(repli).constData(), 0777);
    ::chmod(QFile::encodeName(repli).constData(), 0777);
    EXPECT_FALSE(DossierExecution(&raison));
    EXPECT_TRUE(raison.contains("ouvert à d'autres utilisateurs")) << raison.toStdString();
    ::rmdir(QFile::encodeName(repli).constData());
    // A link, even to a private folder of ours.
    QDir().mkpath(dir.filePath("cible"));
    ::chmod(QFile::encodeName(dir.filePath("cible")).constData(), 0700);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir.filePath("cible")).constData(), QFile::encodeName(repli).constData()),
        0);
    EXPECT_FALSE(DossierExecution(&raison));
    EXPECT_TRUE(raison.contains("n'est pas un dossier")) << raison.toStdString();
    ::unlink(QFile::encodeName(repli).constData());
    // Another user's, made in advance to hold the lock in our place.
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    ::mkdir(QFile::encodeName(repli).constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(repli).constData(), 65534, 65534), 0);
    EXPECT_FALSE(DossierExecution(&raison));
    EXPECT_TRUE(raison.contains("appartient à un autre utilisateur")) << raison.toStdString();
    JustOne instance("ESSAI");
    EXPECT_EQ(instance.premiereInstance(), JustOne::Resultat::Refus);
    EXPECT_EQ(instance.erreur(), raison);
}

TEST(JustOneTest, OneInstanceAnswersItsSocketLineByLine) {
    JustOne premiere("ESSAILIGNES");
    ASSERT_EQ(premiere.premiereInstance(), JustOne::Resultat::Premiere);
    const QString socket = *DossierExecution() + "/ESSAILIGNES.sock";
    EXPECT_EQ(mode(socket) & 077, 0u) << "the socket is its owner's only";

    // Each line is answered in order, however the lines arrive.
    auto demander = [&](const QByteArray& lignes) {
        QLocalSocket s;
        s.connectToServer(socket);
        EXPECT_TRUE(s.waitForConnected(1000));
        s.write(lignes);
        s.flush();
        QByteArray recu;
        QElapsedTimer t;
        t.start();
        while (recu.count('\n') < lignes.count('\n') && t.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (s.waitForReadyRead(5))
                recu += s.readAll();
        }
        return recu;
    };
    EXPECT_EQ(demander("ping\nconnectes\n"), "ok\nerreur\tdémarrage en cours\n");
    premiere.definirRepondeur([](const QByteArray& l) { return "<" + l + ">\nok\n"; });
    EXPECT_EQ(demander("a\tb\r\nc\n"), "<a\tb>\nok\n<c>\nok\n");

    // A second start tells the first and stands aside.
    int appels = 0;
    QObject::connect(&premiere, &JustOne::premierPlanDemande, [&] { ++appels; });
    JustOne seconde("ESSAILIGNES");
    EXPECT_EQ(seconde.premiereInstance(), JustOne::Resultat::Autre);
    QElapsedTimer t;
    t.start();
    while (appels == 0 && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(appels, 1);
}
