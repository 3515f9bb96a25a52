#include "core/Registre.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct RegistreTest : ::testing::Test {
    QTemporaryDir dir;
    QString chemin = dir.filePath("registre.sqlite");
    RegistreBase base{chemin};
    TRegistre reg{base};
};

} // namespace

TEST_F(RegistreTest, KeysAndValuesIgnoreCaseButKeepIt) {
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quidam\\Bavardin\\Initial", true));
    reg.WriteString("SurnomUtilisateur", "Léa");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\quidam\\BAVARDIN\\initial", false));
    EXPECT_TRUE(reg.ValueExists("surnomutilisateur"));
    EXPECT_EQ(reg.ReadString("SURNOMUTILISATEUR"), "Léa");
    reg.WriteString("SURNOMUTILISATEUR", "Zoé"); // overwrite keeps the first spelling
    EXPECT_EQ(reg.GetValueNames(), QStringList{"SurnomUtilisateur"});
    reg.OpenKey("\\Software", false);
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Quidam"});
}

TEST_F(RegistreTest, ValuesEnumerateInCreationOrderAndSubKeysAlphabetically) {
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    for (const char* n : {"z", "a", "M", "b"})
        reg.WriteInteger(n, 1);
    reg.WriteInteger("a", 2); // rewriting keeps the place
    EXPECT_EQ(reg.GetValueNames(), (QStringList{"z", "a", "M", "b"}));
    for (const char* n : {"beta", "Alpha", "gamma", "Delta"})
        ASSERT_TRUE(reg.OpenKey(QString("\\K\\") + n, true));
    reg.OpenKey("\\K", false);
    EXPECT_EQ(reg.GetKeyNames(), (QStringList{"Alpha", "beta", "Delta", "gamma"}));
}

TEST_F(RegistreTest, AValueReadWithTheWrongTypeRaises) {
    ASSERT_TRUE(reg.OpenKey("\\K", true));
    reg.WriteString("s", "texte");
    reg.WriteInteger("i", 42);
    EXPECT_EQ(reg.ReadInteger("i"), 42);
    EXPECT_THROW(reg.ReadInteger("s"), ERegistre);
    EXPECT_THROW(reg.ReadString("i"), ERegistre);
}

TEST_F(RegistreTest, DeletingAKeyTakesEverythingBelowIt) {
    ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", true));
    reg.WriteString("v", "1");
    ASSERT_TRUE(reg.DeleteKey("\\A\\B"));
    EXPECT_FALSE(reg.estOuverte()); // the open key went with it
    EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("\\A"));
    EXPECT_FALSE(reg.DeleteKey("\\A\\B"));
    EXPECT_THROW(reg.WriteString("x", "y"), ERegistre); // no key open
}

TEST_F(RegistreTest, RootsAreSeparateTrees) {
    reg.RootKey = Racine::ClassesRoot;
    ASSERT_TRUE(reg.OpenKey("\\.rdv", true));
    reg.WriteString("", "Bavardin_rdv");
    reg.RootKey = Racine::CurrentUser;
    EXPECT_FALSE(reg.KeyExists("\\.rdv"));
    EXPECT_EQ(racineDuNom(u"hkey_local_machine"), Racine::LocalMachine);
    EXPECT_FALSE(racineDuNom(u"HKEY_NOWHERE"));
}

TEST_F(RegistreTest, AnotherConnectionSeesChangesAndItsDeletesInvalidateOurCache) {
    ASSERT_TRUE(reg.OpenKey("\\Cle\\Sous", true));
    reg.WriteString("v", "avant");
    reg.CloseKey();
    {
        RegistreBase autre(chemin); // as BavardinReg would
        TRegistre r2(autre);
        ASSERT_TRUE(r2.OpenKey("\\Cle\\Sous", false));
        EXPECT_EQ(r2.ReadString("v"), "avant");
        ASSERT_TRUE(r2.DeleteKey("\\Cle"));
        ASSERT_TRUE(r2.OpenKey("\\Cle\\Sous", true));
        r2.WriteString("v", "après");
    }
    ASSERT_TRUE(reg.OpenKey("\\Cle\\Sous", false));
    EXPECT_EQ(reg.ReadString("v"), "après");
}

TEST_F(RegistreTest, ARolledBackTransactionLeavesNothing) {
    {
        RegistreBase::Transaction t(base);
        ASSERT_TRUE(reg.OpenKey("\\Tmp", true));
        reg.WriteString("v", "x");
    }
    reg.CloseKey();
    EXPECT_FALSE(reg.KeyExists("\\Tmp"));
}

TEST(RegistrePrive, TheStoreIsCreatedForItsOwnerOnlyAndAnOpenOneIsClosed) {
    QTemporaryDir dir;
    const QString dossier = dir.filePath("config/Quidam");
    const mode_t ancien = ::umask(022);
    {
        RegistreBase base(dossier + "/registre.sqlite");
        base.creerCle(Racine::CurrentUser, "\\Software");
    }
    ::umask(ancien);
    const auto mode = [](const QString& chemin) {
        struct stat st {};
        ::stat(QFile::encodeName(chemin).constData(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(dossier), 0700u);
    EXPECT_EQ(mode(dossier + "/registre.sqlite"), 0600u);

    // A store left readable by an earlier version is closed at its next opening.
    ::chmod(QFile::encodeName(dossier).constData(), 0755);
    ::chmod(QFile::encodeName(dossier + "/registre.sqlite").constData(), 0644);
    RegistreBase base(dossier + "/registre.sqlite");
    EXPECT_EQ(mode(dossier), 0700u);
    EXPECT_EQ(mode(dossier + "/registre.sqlite"), 0600u);
    EXPECT_TRUE(base.trouverCle(Racine::CurrentUser, "\\Software"));
    for (const char* journal : {"-wal", "-shm"}) {
        if (QFile::exists(dossier + "/registre.sqlite" + journal)) {
            EXPECT_EQ(mode(dossier + "/registre.sqlite" + journal), 0600u) << journal;
        }
    }
}
