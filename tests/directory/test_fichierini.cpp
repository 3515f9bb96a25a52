/*
 * Tests FichierIni, the reader and writer for sectioned key=value directory files, and the file
 * helpers beside it. FichierIni::analyser builds a table from raw bytes, lireChaine looks a key up
 * with a default for missing keys, ecrireChaine adds or replaces a value, and octets() serialises
 * the table back with CR LF line ends. The cases pin down case-insensitive names, verbatim values,
 * first-wins duplicates, line-break flattening and round trips that give back the same bytes.
 * fichierExiste and lireFichierEntier are checked against files, links, folders and pipes.
 */
#include "core/Erreurs.h"
#include "directory/FichierIni.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One reading case: the bytes to parse, the section and key looked up, and the value expected.
struct Lecture {
    const char* cas;
    QByteArray octets;
    const char* section;
    const char* cle;
    QString attendu; // "<absent>" when the default comes back
};

// Passed as the default to lireChaine, so a missing key shows as "<absent>" while an empty value
// stays an empty string.
const QString kAbsent = QStringLiteral("<absent>");

} // namespace

TEST(FichierIni, ReadsValuesAsWrittenWhateverTheLineEndsAndCase) {
    // Windows-1252 accents, CR LF, LF and CR alone, no final line end, blanks around names.
    const QByteArray mixte = "avant=rien\r\n"
                             "[TEL0]\r\n"
                             "Nom=Dupr\xE9\n"
                             "prenom=Andr\xE9\r"
                             "  NUMEROPROFESSIONNEL = 01 02 \r\n"
                             "; Email=commentaire\r\n"
                             "ligne sans egal\r\n"
                             "Email= a=b@c.fr \r\n"
                             "Nom=second\r\n"
                             "  [ tel1 ]  \r\n"
                             "Nom=\r\n"
                             "[TEL0]\r\n"
                             "Ville=doublon\r\n"
                             "[TEL2]\n"
                             "WWW=http://x.fr";
    // Section and key names are trimmed and compared without case, while values keep everything
    // after the first "=", blanks included. A second "Nom" in TEL0 and every key under the
    // repeated "[TEL0]" header are ignored, and neither ";" lines nor lines before the first
    // section are keys.
    const Lecture cas[] = {
        {"accent", mixte, "TEL0", "Nom", QStringLiteral("Dupré")},
        {"key case", mixte, "tel0", "PRENOM", QStringLiteral("André")},
        {"blanks around a key, value verbatim", mixte, "TEL0", "NumeroProfessionnel",
         QStringLiteral(" 01 02 ")},
        {"value keeps its = and blanks", mixte, "TEL0", "EMail", QStringLiteral(" a=b@c.fr ")},
        {"first key wins", mixte, "TEL0", "nom", QStringLiteral("Dupré")},
        {"comment is no key", mixte, "TEL0", ";Email", kAbsent},
        {"nothing before the first section", mixte, "", "avant", kAbsent},
        {"section name trimmed, any case", mixte, "TEL1", "Nom", QString()},
        {"repeated section ignored", mixte, "TEL0", "Ville", kAbsent},
        {"last line without its end", mixte, "TEL2", "WWW", QStringLiteral("http://x.fr")},
        {"missing section", mixte, "TEL3", "Nom", kAbsent},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF[TEL0]\r\nNom=Ren\xC3\xA9\r\n"), "TEL0",
         "Nom", QStringLiteral("René")},
        {"CR LF counted once", QByteArray("[TEL0]\r\n\r\nNom=x\r\n"), "TEL0", "Nom", QStringLiteral("x")},
        {"empty file", QByteArray(), "TEL0", "Nom", kAbsent},
        {"lone bracket", QByteArray("[\r\nNom=x"), "", "Nom", kAbsent},
    };
    // Each case parses its own bytes, and its label is printed on failure.
    for (const Lecture& c : cas) {
        const FichierIni ini = FichierIni::analyser(c.octets);
        EXPECT_EQ(ini.lireChaine(QString::fromLatin1(c.section), QString::fromLatin1(c.cle), kAbsent),
                  c.attendu)
            << c.cas;
    }
    // Each section is listed once, in first-seen order, with its first header's spelling trimmed:
    // "tel1", not "TEL1".
    const FichierIni ini = FichierIni::analyser(mixte);
    EXPECT_EQ(ini.sections(), (QStringList{"TEL0", "tel1", "TEL2"}));
}

TEST(FichierIni, ASectionWithManyKeysFindsThemAllTheFirstOneWinning) {
    QByteArray texte = "[Grande]\r\n";
    // Forty keys whose names hold an accented letter, later looked up with that letter in the
    // other case.
    for (int i = 0; i < 40; ++i)
        texte += "Cl\xE9" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    // A later capitalised spelling of Clé7, which must not replace v7.
    texte += "CL\xC9"
             "7=doublon\r\n";
    const FichierIni ini = FichierIni::analyser(texte);
    for (int i : {0, 7, 16, 17, 39})
        EXPECT_EQ(ini.lireChaine("grande", QStringLiteral("cLÉ%1").arg(i)), QStringLiteral("v%1").arg(i));
    EXPECT_EQ(ini.lireChaine("Grande", "Clé40", kAbsent), kAbsent);
    // Serialising, parsing and serialising again gives the same bytes, and the ignored duplicate
    // is not written.
    EXPECT_EQ(FichierIni::analyser(ini.octets()).octets(), ini.octets());
    EXPECT_FALSE(ini.octets().contains("doublon"));
}

TEST(FichierIni, WritesSectionsKeysAndBlankLinesInCp1252WithCrLf) {
    FichierIni ini;
    ini.ecrireChaine("TEL0", "Nom", QStringLiteral("Dupré"));
    ini.ecrireChaine("TEL0", "EMail", QStringLiteral(" a=b "));
    ini.ecrireChaine("TEL1", "Nom", QString());
    // Section and key match without case, so the TEL0/Nom value is replaced. "TEL0" and "Nom" keep
    // their first spelling, and the key keeps its place before EMail.
    ini.ecrireChaine("tel0", "NOM", QStringLiteral("Éric €")); // replaces, keeps the first spelling
    // A blank line follows every section, an empty value is written as "Nom=", and the accent and
    // euro sign each come out as a single byte.
    EXPECT_EQ(ini.octets(), QByteArray("[TEL0]\r\nNom=\xC9ric \x80\r\nEMail= a=b \r\n\r\n"
                                       "[TEL1]\r\nNom=\r\n\r\n"));
    // An ini with nothing written serialises to no bytes at all.
    EXPECT_EQ(FichierIni().octets(), QByteArray());
}

TEST(FichierIni, LineBreaksInAValueCannotOpenASection) {
    const QString hostile[] = {
        QStringLiteral("x\r\n[TEL1]\r\nNom=Pirate"),
        QStringLiteral("x\n[TEL1]\nNom=Pirate"),
        QStringLiteral("x\r[TEL1]\rNom=Pirate"),
    };
    // CR LF, LF alone and CR alone each become one space, so reading back finds a single section.
    for (const QString& v : hostile) {
        FichierIni ini;
        ini.ecrireChaine("TEL0", "Nom", v);
        const FichierIni relu = FichierIni::analyser(ini.octets());
        EXPECT_EQ(relu.sections(), QStringList{"TEL0"});
        EXPECT_EQ(relu.lireChaine("TEL0", "Nom"), QStringLiteral("x [TEL1] Nom=Pirate"));
    }
}

// Three sections of three keys whose values carry leading and trailing blanks, ";", "=" and
// accents.
TEST(FichierIni, WhatIsWrittenReadsBackTheSame) {
    FichierIni ini;
    for (int s = 0; s < 3; ++s)
        for (const char* cle : {"Nom", "Prenom", "Ville"})
            ini.ecrireChaine(QStringLiteral("TEL%1").arg(s), QLatin1String(cle),
                             QStringLiteral("  %1 ; à=é %2 ").arg(QLatin1String(cle)).arg(s));
    const FichierIni relu = FichierIni::analyser(ini.octets());
    // Written, parsed and written again, the bytes are identical.
    EXPECT_EQ(relu.octets(), ini.octets());
    EXPECT_EQ(relu.lireChaine("TEL2", "Ville"), QStringLiteral("  Ville ; à=é 2 "));
}

TEST(FichierIni, OnlyARegularFileExists) {
    const QString d = testsupport::dossierMaison() + QStringLiteral("/existe");
    QDir().mkpath(d);
    testsupport::ecrireFichier(d + "/f.annuaire", "x");
    QFile::link(d + "/f.annuaire", d + "/lien.annuaire");
    ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/tube").constData(), 0600), 0);
    // fichierExiste is true only for a regular file, reached directly or through a symbolic link.
    const std::pair<QString, bool> cas[] = {
        {d + "/f.annuaire", true}, {d + "/lien.annuaire", true}, {d, false},
        {d + "/tube", false},      {d + "/absent", false},       {QString(), false},
    };
    for (const auto& [chemin, attendu] : cas)
        EXPECT_EQ(fichierExiste(chemin), attendu) << chemin.toStdString();
    EXPECT_THROW(lireFichierEntier(d + "/tube"), EEntreeSortie); // refused, never blocks
    // A folder is refused with the same exception as the pipe.
    EXPECT_THROW(lireFichierEntier(d), EEntreeSortie);
    EXPECT_EQ(lireFichierEntier(d + "/f.annuaire"), QByteArray("x"));
}
