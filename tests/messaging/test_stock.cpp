#include "core/Cp1252.h"
#include "core/o_Fonctions.h"
#include "messaging/StockMessages.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QList<NoeudStocke> arbre(std::initializer_list<NoeudStocke> n) {
    return QList<NoeudStocke>(n);
}

} // namespace

TEST(ArbreStocke, TheTreeFileReadsDepthsNumbersAndImages) {
    const QByteArray texte = cp1252::encode(QString::fromUtf8("Léa (12/12/2026 à 14:05:09)\r\n"
                                                              "\tMoi vers Léa (12/12/2026 à 14:06:00)\r\n"
                                                              "\t\tLéa (réponse)\r\n"
                                                              " Bruno (espace de tête)\n"
                                                              "\x1a\r"
                                                              "Envoi multiple (12/12/2026 à 15:00:00)\r\n"));
    const ArbreLu lu = AnalyserArbre(texte, "0\r\n1\r\n2\r\n3\r\n4\r\n", "5\r\n3\r\n5\r\n0\r\n3\r\n");
    EXPECT_TRUE(lu.anomalies.isEmpty());
    EXPECT_EQ(lu.noeuds, arbre({{0, "Léa (12/12/2026 à 14:05:09)", 0, 5},
                                {1, "Moi vers Léa (12/12/2026 à 14:06:00)", 1, 3},
                                {2, "Léa (réponse)", 2, 5},
                                {1, "Bruno (espace de tête)", 3, 0},
                                {0, "Envoi multiple (12/12/2026 à 15:00:00)", 4, 3}}));
}

TEST(ArbreStocke, DamagedFilesLoseNothingElse) {
    // A line two levels below the one before stays one level below it, and is reported.
    const ArbreLu profond = AnalyserArbre("A\r\n\t\t\tB\r\n\tC\r\n", "", "");
    EXPECT_EQ(profond.noeuds, arbre({{0, "A", 0, 0}, {1, "B", 0, 0}, {1, "C", 0, 0}}));
    ASSERT_EQ(profond.anomalies.size(), 1);
    EXPECT_TRUE(profond.anomalies[0].contains("ligne 2")) << profond.anomalies[0].toStdString();
    EXPECT_EQ(AnalyserArbre("\tA\r\n", "", "").noeuds, arbre({{0, "A", 0, 0}}));

    // Companions of another length, or holding anything but numbers, are ignored whole.
    for (const QByteArray& numeros :
         {QByteArray("7\r\n"), QByteArray("7\r\n8\r\n9\r\n"), QByteArray("7\r\nhuit\r\n")})
        EXPECT_EQ(AnalyserArbre("A\r\nB\r\n", numeros, "4\r\n5\r\n").noeuds,
                  arbre({{0, "A", 0, 4}, {0, "B", 0, 5}}))
            << numeros.constData();
    EXPECT_TRUE(AnalyserArbre("", "1\r\n", "2\r\n").noeuds.isEmpty());
}

TEST(ArbreStocke, WrittenWholeReadBackAndNumbersNeverReused) {
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    const QList<NoeudStocke> noeuds =
        arbre({{0, "Zoé (1)", 0, 7}, {1, "Moi vers Zoé", 1, 3}, {0, "Luc", 2, 0}});
    EcrireArbre(d, noeuds);
    EXPECT_EQ(LireArbre(d).noeuds, noeuds);
    EXPECT_EQ(testsupport::lireFichier(d + kFichierArbre),
              cp1252::encode(QString::fromUtf8("Zoé (1)\r\n\tMoi vers Zoé\r\nLuc\r\n")));
    EXPECT_EQ(testsupport::lireFichier(d + kFichierNumeros), "0\r\n1\r\n2\r\n");
    EXPECT_EQ(QDir(d).entryList(QDir::Files).size(), 3) << "no temporary file left behind";

    EXPECT_EQ(ProchainNumero(d, noeuds), 3);
    // A message that reached the disk but not the tree (a crash in between) keeps its number.
    ecrireFichierAtomique(FichierMessage(d, 9), "orphelin");
    ecrireFichierAtomique(d + "oups.bavardin", "x");
    EXPECT_EQ(ProchainNumero(d, noeuds), 10);
    EXPECT_EQ(ProchainNumero(d, arbre({{0, "A", 41, 0}})), 42);
    SupprimerArbre(d);
    EXPECT_TRUE(LireArbre(d).noeuds.isEmpty());
    EXPECT_EQ(FichierMessage(dir.path(), 3), d + "3.bavardin");
}
