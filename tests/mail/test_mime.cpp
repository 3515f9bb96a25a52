#include "mail/Mime.h"

#include <gtest/gtest.h>

namespace {

// What a mail program sends: alternative text and HTML, an attachment whose name is encoded.
const QByteArray kMail = "From: =?ISO-8859-1?Q?Ren=E9_Dupr=E9?= <rene@example.org>\r\n"
                         "To: Alice <alice@example.org>, bob@example.org\r\n"
                         "Cc: Chef <chef@example.org>\r\n"
                         "Subject: =?UTF-8?B?UsOpdW5pb24gZGUgbHVuZGk=?=\r\n"
                         "Date: Mon, 7 Dec 2026 09:30:00 +0100\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"ext\"\r\n"
                         "\r\n"
                         "--ext\r\n"
                         "Content-Type: multipart/alternative; boundary=\"alt\"\r\n"
                         "\r\n"
                         "--alt\r\n"
                         "Content-Type: text/plain; charset=iso-8859-1\r\n"
                         "Content-Transfer-Encoding: quoted-printable\r\n"
                         "\r\n"
                         "Bonjour, la r=E9union est d=E9plac=E9e.\r\n"
                         "--alt\r\n"
                         "Content-Type: text/html; charset=utf-8\r\n"
                         "\r\n"
                         "<p>Bonjour, la réunion est déplacée.</p>\r\n"
                         "--alt--\r\n"
                         "--ext\r\n"
                         "Content-Type: application/pdf\r\n"
                         "Content-Disposition: attachment; filename*=UTF-8''r%C3%A9sum%C3%A9%20final.pdf\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "\r\n"
                         "JVBERi0xLjQKJcOkw7zDtsOfCg==\r\n"
                         "--ext--\r\n";

} // namespace

TEST(Mime, HeadersPartsAndAttachmentsOfAnOrdinaryMail) {
    const MessageLu m = LireMessage(kMail);
    EXPECT_EQ(m.nomExpediteur, "René Dupré");
    EXPECT_EQ(m.adresseExpediteur, "rene@example.org");
    EXPECT_EQ(m.destinataires, "Alice <alice@example.org>, bob@example.org");
    EXPECT_EQ(m.copies, "Chef <chef@example.org>");
    EXPECT_EQ(m.sujet, "Réunion de lundi");
    ASSERT_TRUE(m.date);
    EXPECT_EQ(m.date->toUTC(), QDateTime(QDate(2026, 12, 7), QTime(8, 30), Qt::UTC));
    ASSERT_EQ(m.parties.size(), 3);
    EXPECT_FALSE(m.parties[0].pieceJointe);
    EXPECT_EQ(m.parties[0].typeContenu, "text/plain");
    // The line end before a boundary belongs to the boundary.
    EXPECT_EQ(m.parties[0].texte, QString("Bonjour, la réunion est déplacée."));
    EXPECT_EQ(m.parties[1].typeContenu, "text/html");
    EXPECT_EQ(m.parties[1].texte, QString("<p>Bonjour, la réunion est déplacée.</p>"));
    EXPECT_TRUE(m.parties[2].pieceJointe);
    EXPECT_EQ(m.parties[2].nomFichier, "résumé final.pdf");
    EXPECT_EQ(m.parties[2].octets, QByteArray("%PDF-1.4\n%\xc3\xa4\xc3\xbc\xc3\xb6\xc3\x9f\n"));
}

TEST(Mime, CharsetsDatesAndHostileHeaders) {
    // Without a character set: UTF-8 when valid, else Windows-1252.
    EXPECT_EQ(DecoderTexte("\xc3\xa9t\xc3\xa9", {}), "été");
    EXPECT_EQ(DecoderTexte("\xe9t\xe9 \x80", {}), "été €");
    EXPECT_EQ(DecoderTexte("\xe9t\xe9", "windows-1252"), "été");
    EXPECT_EQ(DecoderTexte("\xe9t\xe9", "x-inconnu"), "été");

    const MessageLu m = LireMessage("From: rene@example.org\r\n"
                                    "Subject: =?UTF-8?Q?un=0D=0Adeux=09trois?=\r\n"
                                    "\r\n"
                                    "\xe9t\xe9\r\n");
    EXPECT_EQ(m.nomExpediteur, "");
    EXPECT_EQ(m.adresseExpediteur, "rene@example.org");
    EXPECT_EQ(m.sujet, "un deux trois");
    EXPECT_FALSE(m.date); // no date: none shown, not 1899
    ASSERT_EQ(m.parties.size(), 1);
    EXPECT_EQ(m.parties[0].texte, "été\r\n");

    // A header alone, as TOP n 0 gives it.
    const MessageLu entete = LireMessage("From: A <a@example.org>\r\nSubject: court\r\n\r\n");
    EXPECT_EQ(entete.nomExpediteur, "A");
    EXPECT_EQ(entete.sujet, "court");

    // Not a mail at all: empty fields, no crash.
    const MessageLu rien = LireMessage(QByteArray(300, '\0'));
    EXPECT_EQ(rien.sujet, "");
}

TEST(Mime, AnAttachedMailAndUnnamedPartsAreAttachments) {
    const MessageLu m =
        LireMessage("From: a@example.org\r\n"
                    "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                    "--b\r\nContent-Type: text/plain\r\n\r\nvoir pj\r\n"
                    "--b\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "iVBORw0KGgo=\r\n"
                    "--b\r\nContent-Type: message/rfc822\r\n\r\n"
                    "From: c@example.org\r\nSubject: transfert\r\n\r\ncorps\r\n"
                    "--b--\r\n");
    ASSERT_EQ(m.parties.size(), 3);
    EXPECT_EQ(m.parties[0].texte, QString("voir pj"));
    EXPECT_TRUE(m.parties[1].pieceJointe);
    EXPECT_EQ(m.parties[1].nomFichier, "piece_jointe.png");
    EXPECT_EQ(m.parties[1].octets, QByteArray("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(m.parties[2].pieceJointe);
    EXPECT_EQ(m.parties[2].nomFichier, "message.eml");
    EXPECT_TRUE(m.parties[2].octets.contains("Subject: transfert"));
}
