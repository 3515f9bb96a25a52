/*
 * Tests the CSV import helpers. ChampCSV picks one semicolon-separated field by its 1-based
 * number, analyserCsv turns raw bytes into private entries, and lireFichierCsv reads a file,
 * raising EEntreeSortie with a French message when it cannot. The fields follow the fixed order of
 * ten given by kChampsCsv, and lines whose last name is blank are dropped. The text is decoded as
 * UTF-8 when all of it is valid UTF-8, otherwise as Windows-1252.
 */
#include "core/Erreurs.h"
#include "directory/ImportCsv.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The ten fields in the file's order, joined with "|" to compare at a glance.
QString champsCsv(const FicheTelephone& f) {
    QStringList l;
    // kChampsCsv holds member pointers, applied to f with ".*".
    for (auto m : kChampsCsv)
        l << f.*m;
    return l.join(u'|');
}

// One joined string per entry, in the order analyserCsv returned them.
QStringList tout(const QList<FicheTelephone>& fiches) {
    QStringList l;
    for (const FicheTelephone& f : fiches)
        l << champsCsv(f);
    return l;
}

} // namespace

TEST(ChampCSV, TakesTheTextBetweenSeparators) {
    // Field numbers start at 1. Number 0 and any number past the last field give an empty string,
    // as do empty fields.
    const std::tuple<const char*, int, const char*> cas[] = {
        {"a;b;c", 1, "a"}, {"a;b;c", 2, "b"}, {"a;b;c", 3, "c"}, {"a;b;c", 4, ""},
        {"a;;c", 2, ""},   {";b", 1, ""},     {"a;b;", 3, ""},   {"", 1, ""},
        {"abc", 1, "abc"}, {"abc", 2, ""},    {"a;b", 0, ""},    {"1;2;3;4;5;6;7;8;9;10;11;12", 10, "10"},
    };
    for (const auto& [ligne, n, attendu] : cas)
        EXPECT_EQ(ChampCSV(QString::fromLatin1(ligne), n), QString::fromLatin1(attendu)) << ligne << " " << n;
}

TEST(AnalyserCsv, EveryLineWithANameIsAnEntryWithFieldsInTheirOrder) {
    const QByteArray texte = "Jean;Dupont;jean@x.fr\r\n" // three fields
                             "Paul; ;p@x.fr\r\n"         // blank name: skipped
                             "\r\n"                      // empty line: skipped
                             "Ana;Lopez;a@x;1 rue;Lyon;69001;01;06;www;02;trop;encore\n" // too many
                             "Prenom;Nom;EMail\r" // a header is an entry
                             ";\t\r\n"            // tab only: skipped
                             " Zo;  Zed ;z"       // kept as written, no final end
        ;
    // A blank name, even a single space, drops the line, yet kept fields are not trimmed. A line
    // with more than ten fields keeps the first ten, and CR LF, LF and CR alone all end a line.
    EXPECT_EQ(tout(analyserCsv(texte)), (QStringList{
                                            "Jean|Dupont|jean@x.fr|||||||",
                                            "Ana|Lopez|a@x|1 rue|Lyon|69001|01|06|www|02",
                                            "Prenom|Nom|EMail|||||||",
                                            " Zo|  Zed |z|||||||",
                                        }));
    // Column order: 1 Prenom, 2 Nom, 3 EMail, 5 Ville, 6 CodePostal, 7 Numero, 8 NumeroPortable, 9
    // WWW, 10 NumeroPro. value(0) gives an empty entry if nothing was parsed.
    const FicheTelephone f = analyserCsv("Ana;Lopez;a@x;1 rue;Lyon;69001;01;06;www;02").value(0);
    EXPECT_EQ(f.Nom, "Lopez");
    EXPECT_EQ(f.Ville, "Lyon");
    EXPECT_EQ(f.CodePostal, "69001");
    EXPECT_EQ(f.Numero, "01");
    EXPECT_EQ(f.NumeroPortable, "06");
    EXPECT_EQ(f.WWW, "www");
    EXPECT_EQ(f.NumeroPro, "02");
    EXPECT_EQ(f.origine, Origine::Prive);
}

TEST(AnalyserCsv, TenNamedLinesGiveTenEntriesTheLastOneIncluded) {
    // Ten lines, the last one without a line end, which must still count.
    QByteArray texte;
    for (int i = 0; i < 10; ++i)
        texte += "P;Nom" + QByteArray::number(i) + (i < 9 ? "\r\n" : "");
    const auto fiches = analyserCsv(texte);
    ASSERT_EQ(fiches.size(), 10);
    EXPECT_EQ(fiches.last().Nom, "Nom9");
}

TEST(AnalyserCsv, Utf8WhenValidElseWindows1252) {
    // Valid UTF-8, with or without its byte-order mark, decodes as UTF-8. A single invalid byte
    // sends the whole text to Windows-1252, so the valid pair in "Élise" then reads as two
    // characters. The mark is removed before splitting and never joins the first field.
    const std::pair<QByteArray, QString> cas[] = {
        {"\xC3\x89lise;Dupr\xC3\xA9", QStringLiteral("Élise|Dupré")},             // UTF-8
        {"\xEF\xBB\xBF\xC3\x89lise;Dupr\xC3\xA9", QStringLiteral("Élise|Dupré")}, // with its mark
        {"\xC9lise;Dupr\xE9", QStringLiteral("Élise|Dupré")},                     // Windows-1252
        {"\xC3\x89lise;Dupr\xE9 \x80", QStringLiteral("Ã‰lise|Dupré €")},         // mixed: 1252
        {"Eve;Adam", QStringLiteral("Eve|Adam")},                                 // ASCII
        {"\xEF\xBB\xBF;Nom", QStringLiteral("|Nom")},                             // mark not in field 1
    };
    for (const auto& [octets, attendu] : cas) {
        const auto fiches = analyserCsv(octets);
        ASSERT_EQ(fiches.size(), 1) << attendu.toStdString();
        EXPECT_EQ(fiches[0].Prenom + u'|' + fiches[0].Nom, attendu);
    }
}

TEST(LireFichierCsv, AFileThatCannotBeReadRaisesAFrenchMessage) {
    const QString d = testsupport::dossierMaison() + QStringLiteral("/csv");
    QDir().mkpath(d);
    testsupport::ecrireFichier(d + "/ok.csv", "Jean;Dupont\r\n");
    // A readable file gives its single entry; a missing file and a folder must each raise
    // EEntreeSortie.
    EXPECT_EQ(lireFichierCsv(d + "/ok.csv").size(), 1);
    for (const QString& chemin : {d + "/absent.csv", d}) {
        try {
            lireFichierCsv(chemin);
            ADD_FAILURE() << chemin.toStdString();
        } catch (const EEntreeSortie& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Le fichier "))) << e.message().toStdString();
        }
    }
}
