#include "core/Erreurs.h"
#include "mail/PiecesJointes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int mode(const QString& chemin) {
    struct stat st {};
    ::lstat(QFile::encodeName(chemin).constData(), &st);
    return int(st.st_mode & 07777);
}

// TMPDIR and XDG_RUNTIME_DIR pointed at folders of the test for its duration.
struct Dossiers {
    QTemporaryDir temporaire, execution;
    QByteArray tmpdir = qgetenv("TMPDIR"), xdg = qgetenv("XDG_RUNTIME_DIR");
    Dossiers() {
        QFile::setPermissions(execution.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("TMPDIR", temporaire.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", execution.path().toUtf8());
    }
    ~Dossiers() {
        qputenv("TMPDIR", tmpdir);
        qputenv("XDG_RUNTIME_DIR", xdg);
    }
};

} // namespace

TEST(PiecesJointes, HostileNamesBecomeSafeFileNames) {
    const std::pair<QString, QString> cas[] = {
        {"..", "piece_jointe"},
        {".", "piece_jointe"},
        {"   ", "piece_jointe"},
        {"../../x", ".._.._x"},
        {"/etc/passwd", "_etc_passwd"},
        {"a\r\nb\x01\x7f.txt", "ab.txt"},
        {"rapport: final?.pdf", "rapport_ final_.pdf"},
        {"C:\\Windows\\evil.exe", "C__Windows_evil.exe"},
    };
    for (const auto& [nom, attendu] : cas)
        EXPECT_EQ(NomPieceJointe(nom), attendu) << nom.toStdString();
    const QString long_ = NomPieceJointe(QString(600, u'a') + ".pdf");
    EXPECT_LE(long_.toUtf8().size(), 255);
    EXPECT_TRUE(long_.endsWith(".pdf"));
    const QString accents = NomPieceJointe(QString(300, QChar(0xE9)) + QString::fromUtf8("😀.txt"));
    EXPECT_LE(accents.toUtf8().size(), 255);
    EXPECT_TRUE(accents.endsWith(".txt"));
    EXPECT_EQ(QString::fromUtf8(accents.toUtf8()), accents); // no half character left
}

TEST(PiecesJointes, TheFolderIsPrivateOrAnotherIsUsed) {
    Dossiers d;
    QString raison;
    const std::optional<QString> dossier = DossierPiecesJointes(&raison);
    ASSERT_TRUE(dossier) << raison.toStdString();
    EXPECT_EQ(*dossier, d.temporaire.filePath("Bavardin"));
    EXPECT_EQ(mode(*dossier), 0700);
    // One left open by an older run is tightened.
    ::chmod(QFile::encodeName(*dossier).constData(), 0755);
    EXPECT_EQ(DossierPiecesJointes(), *dossier);
    EXPECT_EQ(mode(*dossier), 0700);
    // A link put in its place is not followed: the runtime folder serves instead.
    QDir(*dossier).removeRecursively();
    ASSERT_TRUE(QFile::link(d.temporaire.filePath("ailleurs"), *dossier));
    QDir().mkpath(d.temporaire.filePath("ailleurs"));
    const std::optional<QString> repli = DossierPiecesJointes();
    ASSERT_TRUE(repli);
    EXPECT_EQ(*repli, d.execution.filePath("Bavardin"));
    EXPECT_EQ(mode(*repli), 0700);
}

TEST(PiecesJointes, SavedPrivateOncePerMessage) {
    QTemporaryDir d;
    const QString a = EnregistrerPieceJointe(d.path(), "uid-1", "../note.txt", "premier");
    EXPECT_TRUE(a.startsWith(d.path() + "/"));
    EXPECT_TRUE(a.endsWith("/.._note.txt"));
    EXPECT_EQ(testsupport::lireFichier(a), "premier");
    EXPECT_EQ(mode(a), 0600);
    // The same name in another message is another file.
    const QString b = EnregistrerPieceJointe(d.path(), "uid-2", "../note.txt", "second");
    EXPECT_NE(a, b);
    EXPECT_EQ(testsupport::lireFichier(b), "second");
    // Opened again for the same message, the file already there is kept.
    EXPECT_EQ(EnregistrerPieceJointe(d.path(), "uid-1", "../note.txt", "autre"), a);
    EXPECT_EQ(testsupport::lireFichier(a), "premier");
    EXPECT_EQ(mode(QFileInfo(a).absolutePath()), 0700);
}
