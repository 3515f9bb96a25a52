#include "core/Cp1252.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "messaging/Liens.h"
#include "messaging/Trame.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TrameTest : ::testing::Test {
    void SetUp() override {
        TableTextes().Clear();
        EnregistrerTextesDefaut();
    }
    static QByteArray fil(const char* texteUtf8) { return EmballerTrame(QString::fromUtf8(texteUtf8)); }
};

const QDateTime kQuand(QDate(2026, 12, 12), QTime(14, 5, 9));

} // namespace

TEST_F(TrameTest, TheSenderLinesAndTheMarkersAreTakenOffInTheirOrder) {
    const struct {
        const char* trame;
        TrameRecue attendue;
    } cas[] = {
        {"Léa\r\nPC-A\r\n{\\rtf1 x}\r\n", {"Léa", "PC-A", false, "", false, "{\\rtf1 x}\r\n"}},
        {"Léa\nPC-A\nACCUSE\nLigne 1\rLigne 2", {"Léa", "PC-A", false, "", true, "Ligne 1\r\nLigne 2\r\n"}},
        {"Léa\r\nPC-A\r\nMULTIPLE\r\nPC-B PC-C \r\nACCUSE\r\ncorps\r\n",
         {"Léa", "PC-A", true, "PC-B PC-C ", true, "corps\r\n"}},
        // "MULTIPLE" counts only before "ACCUSE".
        {"Léa\r\nPC-A\r\nACCUSE\r\nMULTIPLE\r\ncorps\r\n",
         {"Léa", "PC-A", false, "", true, "MULTIPLE\r\ncorps\r\n"}},
        {"Léa\r\nPC-A\r\nMULTIPLE", {"Léa", "PC-A", true, "", false, ""}},
        {"seul", {"seul", "", false, "", false, ""}},
        {"", {"", "", false, "", false, ""}},
    };
    for (const auto& c : cas) {
        const TrameRecue t = AnalyserTrame(fil(c.trame));
        const auto vue = [](const TrameRecue& x) {
            return QStringList{
                x.surnom, x.machine, x.multiple ? "M" : "-", x.destinataires, x.accuse ? "A" : "-", x.corps};
        };
        EXPECT_EQ(vue(t), vue(c.attendue)) << c.trame;
    }
    // The upper half of the code page travels, 'ÿ' too although it scrambles like a NUL.
    const QByteArray brut = QByteArray("X\r\nPC\r\n\x80\xe9\xfe\xff.");
    EXPECT_EQ(AnalyserTrame(Brouiller(brut, "QUIDAM")).corps, QString::fromUtf8("€éþÿ.\r\n"));
}

TEST_F(TrameTest, TheAutomaticReplyIsWrittenLineForLineAndRecognisedAsSuch) {
    const QString r = TexteReponseAutomatique({"Bruno", "PC-B"}, "Léa", "PC-A", kQuand);
    const QString tirets(57, '-');
    const QString date = DateCourte(kQuand.date()) + " à " + HeureLongue(kQuand.time());
    EXPECT_EQ(r, "Bruno\rPC-B\r" + tirets + "\rDe   : Répondeur (PC-B)\rVers : Léa (PC-A)\rLe   : " + date +
                     "\r" + tirets + "\rCe message est généré automatiquement par l'application.\r" + tirets +
                     "\r\rVotre correspondant n'est pas disponible actuellement.\r"
                     "Le contenu de votre message a été placé dans la boite au lettre.\r\r");
    EXPECT_TRUE(AnalyserTrame(EmballerTrame(r)).reponseAutomatique);

    // Neither a read receipt nor a message that merely quotes one is an automatic reply.
    const QString accuse = TexteAccuseLecture({"Bruno", "PC-B"}, kQuand, "Bonjour\nà toi");
    EXPECT_EQ(accuse, "Bruno\rPC-B\r" + tirets + "\rDe   : Bruno (PC-B)\rLe   : " + date + "\r" + tirets +
                          "\rLe message suivant a été bien reçu\r" + tirets + "\r\r\r\rBonjour\nà toi");
    EXPECT_FALSE(AnalyserTrame(EmballerTrame(accuse)).reponseAutomatique);
    QString cite = r;
    cite.replace('\r', "\r\n");
    EXPECT_FALSE(AnalyserTrame(EmballerTrame(cite)).reponseAutomatique);
}

TEST(Liens, EachKindOfTextLeadsWhereItShould) {
    QTemporaryDir dir;
    const struct {
        QString texte, cible;
    } cas[] = {
        {"hTTp://exemple.fr/a b  ", "hTTp://exemple.fr/a b"},
        {"FTP://serveur", "FTP://serveur"},
        {"mailto:lea@exemple.fr", "mailto:lea@exemple.fr"},
        {"lea@exemple.fr", "mailto:lea@exemple.fr"},
        {" arobase à la fin@", "mailto: arobase à la fin@"},
        {"  " + dir.path() + "  ", "file://" + dir.path()},
        {"exemple.fr ", "http://exemple.fr"},
        {dir.path() + "/absent", "http://" + dir.path() + "/absent"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(CibleLien(c.texte), c.cible) << c.texte.toStdString();
}
