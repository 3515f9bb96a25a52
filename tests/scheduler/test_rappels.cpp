/*
 * Tests the reminder helpers: the lines of the reminder page, the late flag that turns a reminder
 * red, the appointment log, and the mail parts cut to 255 characters. The page is a fixed
 * seven-line header (dashes, date, time, dashes, blank, name, blank) followed by the event's text
 * file, if it has one.
 */
#include "core/o_Fonctions.h"
#include "scheduler/Planificateur.h"
#include "scheduler/Rappels.h"
#include "tests/scheduler/Aides.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using aides::m;
using aides::utc;

TEST(Rappels, PageLinesColoursAndLog) {
    aides::heureDeParis();
    QTemporaryDir dir;
    const QString textes = dir.filePath("moi/Messages");
    QDir().mkpath(textes);
    TEnregistrementEvenement e;
    e.Nom = QString::fromUtf8("Dentiste");
    e.DateEvenement = m(2024, 6, 11, 9, 30);
    e.FichierMessageEvenement = textes + "/1.txt";
    EcrireTexteEvenement(e, {"Apporter la carte", ""}, textes);

    const QString tirets(41, '-');
    // Seven header lines plus the two text lines written above, the empty last line included.
    EXPECT_EQ(LignesRappel(e, textes),
              (QStringList{tirets, "Date du rendez-vous     : " + DateCourte(QDate(2024, 6, 11)),
                           "Heure du rendez-vous    : " + HeureLongue(QTime(9, 30)), tirets, " ", "Dentiste",
                           " ", "Apporter la carte", ""}));
    e.FichierMessageEvenement = "Aucun";
    // With "Aucun" as its file the event has no text, leaving only the header.
    EXPECT_EQ(LignesRappel(e, textes).size(), 7);

    // Red from the event's own day on, Paris time: 23:30 UTC on the 10th is already the 11th.
    EXPECT_FALSE(RappelEnRetard(e, utc(2024, 6, 10, 21, 59)));
    // In June Paris is UTC+2, so 22:00 UTC on the 10th is midnight starting the event's own day.
    EXPECT_TRUE(RappelEnRetard(e, utc(2024, 6, 10, 22, 0)));
    EXPECT_TRUE(RappelEnRetard(e, utc(2024, 6, 12, 8)));

    JournaliserRappel(dir.path(), e);
    // Each call appends one CRLF-terminated Latin-1 line; nothing removes duplicates.
    JournaliserRappel(dir.path(), e);
    const QByteArray ligne =
        (DateCourte(QDate(2024, 6, 11)) + " - " + HeureLongue(QTime(9, 30)) + " - Dentiste\r\n").toLatin1();
    EXPECT_EQ(testsupport::lireFichier(dir.filePath("Rendez-vous.log")), ligne + ligne);
}

TEST(Rappels, MailPartsAreCutAt255Characters) {
    QTemporaryDir dir;
    TEnregistrementEvenement e;
    e.CourrierDestinataire = "pas une adresse";
    e.CourrierSujet = QString(300, 's');
    e.FichierMessageEvenement = dir.filePath("2.txt");
    EcrireTexteEvenement(e, {QString(200, 'a'), QString(200, 'b')}, dir.path());
    // The recipient is passed on as written, without any check on its form.
    const TCourrier c = PreparerCourrier(e, dir.path());
    EXPECT_EQ(c.destinataire, "pas une adresse");
    EXPECT_EQ(c.sujet, QString(255, 's'));
    // Text lines are joined with CRLF before the cut: 200 + 2 + 53 = 255, so the second line keeps
    // only 53 characters.
    EXPECT_EQ(c.texte, QString(200, 'a') + "\r\n" + QString(53, 'b'));
    e.FichierMessageEvenement = "Aucun";
    EXPECT_EQ(PreparerCourrier(e, dir.path()).texte, "");
}
