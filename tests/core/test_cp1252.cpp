#include "core/Cp1252.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteSurvivesTheRoundTripAndDecodesToADistinctCharacter) {
    QByteArray tous;
    for (int i = 0; i < 256; ++i)
        tous += char(i);
    const QString texte = cp1252::decode(tous);
    ASSERT_EQ(texte.size(), 256);
    EXPECT_EQ(cp1252::encode(texte), tous);
    QSet<QChar> vus(texte.begin(), texte.end());
    EXPECT_EQ(vus.size(), 256);
}

TEST(Cp1252, KnownCharacters) {
    EXPECT_EQ(cp1252::decode("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(cp1252::decode("\xe0"), QStringLiteral("à"));
    EXPECT_EQ(cp1252::encode(QStringLiteral("é€œ")), QByteArray("\xe9\x80\x9c"));
}

TEST(Cp1252, TextFromElsewhereIsUtf8WhenValidElseTheCodePage) {
    const struct {
        QByteArray octets;
        QString texte;
    } cas[] = {
        {"\xc3\xa9t\xc3\xa9", QStringLiteral("été")},
        {"\xef\xbb\xbf\xc3\xa9t\xc3\xa9", QStringLiteral("été")}, // the mark is dropped
        {"\xe9t\xe9 \x80", QStringLiteral("été €")},
        {"\xc3\xa9t\xe9", QStringLiteral("Ã©té")}, // one bad sequence: the whole text is 1252
        {"a\xc3", QStringLiteral("aÃ")},           // a sequence cut at the end is not dropped
        {"", QString()},
    };
    for (const auto& c : cas)
        EXPECT_EQ(cp1252::decodeUnlessUtf8(c.octets), c.texte) << c.octets.toHex().toStdString();
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(cp1252::encode(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("x\xf0\x9f\x98\x80y")),
              QByteArray("x?y")); // one emoji, one '?'
}
