/*
 * Checks the import of rendez-vous files: the INI reader, the conversion of RV sections into
 * yearly events, the handling of bad dates, and the import into a running scheduler. Dates are
 * written through the user's short date format, and ImporterFichier is followed from the file on
 * disk to what ChargerEvenements reads back from the store.
 */
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "scheduler/ImportRdv.h"
#include "scheduler/Moments.h"
#include "tests/scheduler/Aides.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using aides::iso;
using aides::m;

namespace {

// A date as the user's short date format writes it, so the tests hold in any locale.
QByteArray date(int a, int mo, int j) {
    // Converted to Latin-1 bytes because the importers take raw file bytes.
    return DateCourte(QDate(a, mo, j)).toLatin1();
}

} // namespace

TEST(LireIni, OurOwnReader) {
    const QByteArray texte = "; un commentaire\r\n"
                             "cle=avant toute section\r\n"
                             "[Rv0]\r\n"
                             "  MESSAGE = F\xEAte de L\xE9on, \"chez nous\", 20h  \r\n"
                             "date=1\n"
                             "Date=2\r"
                             "sans egal\n"
                             "[rv0]\n"
                             "Message=second\n"
                             "[ RV1 ]\r\n"
                             "Vide=\r\n"
                             "=x\r\n";
    // Section and key names match regardless of case and with surrounding spaces dropped, so [rv0]
    // repeats RV0 and [ RV1 ] is RV1. A line ends at CRLF, LF or a lone CR.
    const TIni ini = LireIni(texte);
    EXPECT_TRUE(ini.SectionExiste("RV0"));
    EXPECT_TRUE(ini.SectionExiste("rv1"));
    EXPECT_FALSE(ini.SectionExiste("RV2"));
    // Windows-1252, trimmed, commas and quotes kept: one value, never a list.
    EXPECT_EQ(ini.LireChaine("RV0", "message"), QString::fromUtf8("Fête de Léon, \"chez nous\", 20h"));
    EXPECT_EQ(ini.LireChaine("RV0", "DATE"), "1"); // the first of duplicates wins
    // A line with no equals sign yields an empty value, not the default.
    EXPECT_EQ(ini.LireChaine("RV0", "sans egal", "d"), "");
    EXPECT_EQ(ini.LireChaine("RV1", "vide", "d"), "");
    // An empty key name is looked up like any other.
    EXPECT_EQ(ini.LireChaine("RV1", "", "d"), "x");
    EXPECT_EQ(ini.LireChaine("RV1", "absente", "d"), "d");
    EXPECT_EQ(ini.LireChaine("RV9", "message", "d"), "d");
    // Empty input has no section at all, not even an unnamed one.
    EXPECT_FALSE(LireIni("").SectionExiste(""));
    // A UTF-8 file with its byte-order mark.
    EXPECT_EQ(LireIni("\xEF\xBB\xBF[RV0]\nMessage=F\xC3\xAAte\n").LireChaine("RV0", "Message"),
              QString::fromUtf8("Fête"));
}

TEST(ImporterRdv, YearlyRendezVousUpToTheFirstMissingSection) {
    const QByteArray texte = "[RV0]\r\nDate=" + date(1990, 7, 14) +
                             "\r\nHeure=12:00\r\nMessage=Anniversaire\r\n" +
                             "[RV1]\r\nDATE=" + date(2001, 1, 2) + "\r\n" +
                             "[RV3]\r\nDate=" + date(2002, 1, 1) + "\r\nMessage=jamais lu\r\n";
    // The second argument is the reference year for two-digit years, as the LireDateCourte checks
    // below show.
    const TResultatImport r = ImporterRdv(texte, 2024);
    EXPECT_TRUE(r.erreur.isEmpty()) << r.erreur.toStdString();
    // RV2 is missing, so reading stops after RV1 and RV3 is never read.
    ASSERT_EQ(r.evenements.size(), 2u);
    const TEnregistrementEvenement& e = *r.evenements[0];
    EXPECT_EQ(e.Nom, "Anniversaire");
    EXPECT_EQ(r.evenements[1]->Nom, ""); // no Message
    // The Heure key plays no part: the date is taken at 00:00.
    EXPECT_EQ(iso(e.DateEvenement), "1990-07-14T00:00:00.000");
    EXPECT_EQ(e.TypeEvenement, 0);
    // Imported events start inactive and yearly, with lead code 3 and placeholder texts for file,
    // program and mail.
    EXPECT_FALSE(e.Actif);
    EXPECT_EQ(e.Prevenir, 3);
    EXPECT_EQ(e.Frequence, 5);
    EXPECT_EQ(e.TypeExtinction, 2);
    EXPECT_EQ(e.FichierMessageEvenement, "Aucun");
    EXPECT_EQ(e.FichierEvenement, "Aucun");
    EXPECT_EQ(e.ParametreEvenement, "Aucun");
    EXPECT_EQ(e.CourrierDestinataire, "Personne");
    EXPECT_EQ(e.CourrierSujet, "Pas de sujet");
    // Once active it reminds a week before, at 00:00.
    EXPECT_EQ(iso(MomentAlerte(e)), "1990-07-07T00:00:00.000");
}

TEST(ImporterRdv, ABadDateStopsWithAFrenchMessage) {
    const char* mauvaises[] = {"",
                               "31/02/2020",
                               "00/01/2000",
                               "14/07",
                               "14/07/1990 12:00",
                               "aujourd'hui",
                               "14//07/1990",
                               "1/1/1234567890"};
    for (const char* mauvaise : mauvaises) {
        // Each bad date sits in RV1 between two good ones: the import keeps RV0, stops without
        // reaching RV2, and names RV1 in the message.
        const QByteArray texte = "[RV0]\nDate=" + date(1990, 7, 14) +
                                 "\n[RV1]\nDate=" + QByteArray(mauvaise) +
                                 "\n[RV2]\nDate=" + date(1991, 7, 14) + "\n";
        const TResultatImport r = ImporterRdv(texte, 2024);
        EXPECT_EQ(r.evenements.size(), 1u) << mauvaise;
        EXPECT_TRUE(r.erreur.contains(QString::fromUtf8("n'est pas une date correcte"))) << mauvaise;
        EXPECT_TRUE(r.erreur.contains("[RV1]")) << r.erreur.toStdString();
    }
    QString erreur;
    EXPECT_FALSE(LireDateCourte("01/01/10000", 2024, &erreur));
    EXPECT_TRUE(erreur.contains(QString::fromUtf8("l'année doit être comprise entre 1 et 9999")))
        << erreur.toStdString();
    // Two digits: the hundred years around the current one.
    EXPECT_EQ(LireDateCourte(DateCourte(QDate(1990, 7, 14)).replace("1990", "90"), 2024, nullptr),
              QDate(1990, 7, 14));
    EXPECT_EQ(LireDateCourte(DateCourte(QDate(2010, 7, 14)).replace("2010", "10"), 2024, nullptr),
              QDate(2010, 7, 14));
}

TEST(ImporterFichier, WhatWasReadStaysSortedAndSaved) {
    QTemporaryDir dir;
    TContexte ctx{"Bavardin", dir.filePath("registre.sqlite")};
    TStockageContexte stockage(ctx);
    aides::HorlogeFixe horloge;
    horloge.instant = aides::utc(2024, 6, 10, 8);
    aides::ActionsEnregistrees actions;
    TPlanificateur p(horloge, actions, stockage);
    auto deja = std::make_unique<TEnregistrementEvenement>();
    deja->Nom = "deja";
    deja->DateEvenement = m(2000, 1, 1);
    p.AjouterEvenement(std::move(deja));

    const QString fichier = dir.filePath("fetes.rdv");
    testsupport::ecrireFichier(
        fichier, "[RV0]\r\nDate=" + date(2010, 5, 1) + "\r\nMessage=B\r\n[RV1]\r\nDate=" + date(1995, 5, 1) +
                     "\r\nMessage=A\r\n[RV2]\r\nDate=\r\n[RV3]\r\nDate=" + date(1990, 1, 1) + "\r\n");
    // RV2 has an empty date, so RV0 and RV1 are added, RV3 is never reached and the returned
    // message names RV2.
    const QString erreur = p.ImporterFichier(fichier);
    EXPECT_TRUE(erreur.contains("[RV2]")) << erreur.toStdString();
    TListeEvenements lus;
    ChargerEvenements(ctx, lus);
    QStringList noms;
    for (const auto& e : lus)
        noms << e->Nom;
    // The store holds the earlier event and the imported ones ordered by date: A in 1995, deja in
    // 2000, B in 2010.
    EXPECT_EQ(noms, (QStringList{"A", "deja", "B"}));

    // An empty or missing file imports nothing and says nothing.
    EXPECT_TRUE(p.ImporterFichier(dir.filePath("absent.rdv")).isEmpty());
    testsupport::ecrireFichier(dir.filePath("vide.rdv"), "");
    EXPECT_TRUE(p.ImporterFichier(dir.filePath("vide.rdv")).isEmpty());
    EXPECT_EQ(p.ListeEvenements().size(), 3u);

    // The room left in the lists bounds the import.
    while (p.PeutAjouter(2))
        p.ListeEvenements().push_back(std::make_unique<TEnregistrementEvenement>());
    const QString plein = p.ImporterFichier(fichier);
    EXPECT_EQ(plein, texteLimiteEvenements());
    EXPECT_EQ(p.ListeEvenements().size(), size_t(kMaxEvenements));
    lus.clear();
    ChargerEvenements(ctx, lus);
    EXPECT_EQ(lus.size(), size_t(kMaxEvenements));
}
