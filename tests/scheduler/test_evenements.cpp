/*
 * Checks how events are written to and read from the settings store, and how their message text
 * files are confined to one folder. The Stockage fixture opens a context over a file in a
 * temporary folder and reads or writes raw string lists under the Evenement section. This lets
 * cases inspect what SauverEvenements wrote and plant older or malformed lists for
 * ChargerEvenements. complet builds a record with every stored field filled and memes compares two
 * records field by field. The text file cases change the working folder and restore it at their
 * end.
 */
#include "core/Cp1252.h"
#include "core/Ucontexte.h"
#include "scheduler/Evenements.h"
#include "scheduler/Moments.h"
#include "tests/scheduler/Aides.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using aides::m;

namespace {

struct Stockage : ::testing::Test {
    QTemporaryDir dir;
    // Each case gets its own temporary store file, so nothing carries over between cases.
    TContexte ctx{"Bavardin", dir.filePath("registre.sqlite")};
    QStringList liste(const char* cle) {
        QStringList l;
        ctx.LireListe(l, "Evenement", QString::fromLatin1(cle));
        return l;
    }
    void ecrire(const char* cle, const QStringList& l) {
        ctx.EcrireListe(l, "Evenement", QString::fromLatin1(cle));
    }
};

// Every stored field gets a value, most of them away from the defaults the simple record shows, so
// a field dropped or swapped by a round trip shows up.
std::unique_ptr<TEnregistrementEvenement> complet() {
    auto e = std::make_unique<TEnregistrementEvenement>();
    e->Nom = QString::fromUtf8("Réunion, salle 2");
    e->TypeEvenement = 2;
    e->Actif = true;
    e->SupprimeApresEmploi = true;
    e->DateEvenement = m(2024, 6, 10, 11, 25, 20);
    e->Prevenir = 5;
    e->PrevenirAutre = {0, 0, 1, 2, 30, 0, 0};
    e->MajAPartirDuJourCourant = true;
    e->MajAPartirDeHeureCourante = true;
    e->Frequence = 6;
    e->FrequenceAutre = {0, 0, 120, 0, 999, 0, 0};
    e->JoursAExclure = 96;
    e->FichierMessageEvenement = "/x/Messages/45453,4759259259.txt";
    e->FichierEvenement = "/usr/bin/true";
    e->ParametreEvenement = "--aide";
    e->TypeExtinction = 255;
    e->CourrierDestinataire = "a@example.org";
    e->CourrierSujet = "Sujet";
    return e;
}

void memes(const TEnregistrementEvenement& a, const TEnregistrementEvenement& b) {
    EXPECT_EQ(a.Nom, b.Nom);
    EXPECT_EQ(a.TypeEvenement, b.TypeEvenement);
    EXPECT_EQ(a.Actif, b.Actif);
    EXPECT_EQ(a.SupprimeApresEmploi, b.SupprimeApresEmploi);
    // Dates are compared through moments::comparer rather than exact double equality, and
    // RappelAffiche is left out of the comparison.
    EXPECT_EQ(moments::comparer(a.DateEvenement, b.DateEvenement), 0);
    EXPECT_EQ(a.Prevenir, b.Prevenir);
    EXPECT_EQ(a.PrevenirAutre, b.PrevenirAutre);
    EXPECT_EQ(a.MajAPartirDuJourCourant, b.MajAPartirDuJourCourant);
    EXPECT_EQ(a.MajAPartirDeHeureCourante, b.MajAPartirDeHeureCourante);
    EXPECT_EQ(a.Frequence, b.Frequence);
    EXPECT_EQ(a.FrequenceAutre, b.FrequenceAutre);
    EXPECT_EQ(a.JoursAExclure, b.JoursAExclure);
    EXPECT_EQ(a.FichierMessageEvenement, b.FichierMessageEvenement);
    EXPECT_EQ(a.FichierEvenement, b.FichierEvenement);
    EXPECT_EQ(a.ParametreEvenement, b.ParametreEvenement);
    EXPECT_EQ(a.TypeExtinction, b.TypeExtinction);
    EXPECT_EQ(a.CourrierDestinataire, b.CourrierDestinataire);
    EXPECT_EQ(a.CourrierSujet, b.CourrierSujet);
}

} // namespace

TEST(Durees, StoredForms) {
    // When months, days, hours and minutes all fit in two digits, each takes two characters, 8 in
    // all; 120 minutes forces five characters per field, 20 in all.
    EXPECT_EQ(texteDuree({0, 0, 1, 2, 30, 0, 0}), " 0 1 230");
    EXPECT_EQ(texteDuree({0, 0, 0, 0, 120, 0, 0}), "    0    0    0  120");
    EXPECT_EQ(texteDuree({0, 99, 99, 99, 99, 0, 0}), "99999999");
    // Only those two lengths are read. Lengths 5, 9 or 21, a negative field, a letter, blanks or
    // an empty string all give the default duration, and the 20-character row reads as 65535,
    // 65535, 1, 0.
    const std::pair<const char*, TDureeAutre> cas[] = {
        {" 0 1 230", {0, 0, 1, 2, 30, 0, 0}},
        {"1 230", {}},
        {"  0 0 0120", {}}, // nine characters, as an older program wrote 120 minutes
        {"    0    0    0  120", {0, 0, 0, 0, 120, 0, 0}},
        {"6553565535    1    0", {0, 65535, 65535, 1, 0, 0, 0}},
        {"    0    0    0655360", {}},
        {"   -1    0    0    0", {}},
        {" 0 1 2 x", {}},
        {"        ", {}},
        {"", {}},
    };
    for (const auto& [texte, attendu] : cas)
        EXPECT_EQ(lireDuree(QString::fromLatin1(texte)), attendu) << texte;
}

TEST_F(Stockage, RoundTripKeepsEveryFieldAndTheWaitingReminders) {
    TListeEvenements evenements;
    evenements.push_back(complet());
    auto simple = std::make_unique<TEnregistrementEvenement>();
    simple->Nom = "simple";
    simple->DateEvenement = m(2024, 6, 1, 8);
    evenements.push_back(std::move(simple));
    TListeEvenements rappels;
    auto rappel = complet();
    rappel->Nom = "en attente";
    rappel->RappelAffiche = true;
    rappels.push_back(std::move(rappel));

    // Two events and one waiting reminder go in, so each key gets three entries. Actif is stored
    // as -1 or 0, and the simple record's default TypeExtinction is also 255.
    SauverEvenements(ctx, evenements, rappels);
    EXPECT_EQ(liste("TypeExtinction"), (QStringList{"255", "255", "255"}));
    EXPECT_EQ(liste("Actif"), (QStringList{"-1", "0", "-1"}));
    EXPECT_EQ(liste("PrevenirAutre")[0], " 0 1 230");
    // No HeureEvenement list is written: reading it succeeds but leaves the sentinel untouched.
    QStringList heures{"sentinelle"};
    EXPECT_TRUE(ctx.LireListe(heures, "Evenement", "HeureEvenement"));
    EXPECT_EQ(heures, QStringList{"sentinelle"});

    TListeEvenements lus;
    // The result counts items that failed to convert, none here.
    EXPECT_EQ(ChargerEvenements(ctx, lus), 0);
    ASSERT_EQ(lus.size(), 3u);
    // Sorted by alarm moment: "simple" first, the reminder's own copy keeps its place after.
    EXPECT_EQ(lus[0]->Nom, "simple");
    memes(*lus[1], *evenements[0]);
    EXPECT_EQ(lus[2]->Nom, "en attente");
    // The reminder comes back as a plain event with RappelAffiche cleared.
    EXPECT_FALSE(lus[2]->RappelAffiche);
}

TEST_F(Stockage, OlderAndForeignStoresLoad) {
    ecrire("Nom", {"a", "b", "c"});
    ecrire("TypeEvenement", {"0", "1", "abc"});
    ecrire("Actif", {"True", "-1", "faux"});
    ecrire("SupprimeApresEmploi", {"FALSE", "0", "0"});
    // A day count reads with either a comma or a dot as decimal separator.
    ecrire("DateEvenement", {"38353,375", "38353.5", "demain"});
    ecrire("Prevenir", {"0", "300", "1"});
    ecrire("PrevenirAutre", {" 0 1 230", "1 230", ""});
    ecrire("Frequence", {"2", "2", "2"});
    ecrire("FrequenceAutre", {"", "", ""});
    // No list for the text file, the program, or the three last keys: an older store.
    ecrire("ParametreEvenement", {"", "", ""});
    ecrire("TypeExtinction", {"2", "2", "2"});
    ecrire("CourrierDestinataire", {"", "", ""});
    ecrire("CourrierSujet", {"", "", ""});

    TListeEvenements lus;
    // "abc", "faux", "demain", "300": four items that do not convert.
    EXPECT_EQ(ChargerEvenements(ctx, lus), 4);
    ASSERT_EQ(lus.size(), 3u);
    // Sorting by name pins the order so each record can be checked by position.
    std::sort(lus.begin(), lus.end(), [](const auto& x, const auto& y) { return x->Nom < y->Nom; });
    // True and -1 both read as active.
    EXPECT_TRUE(lus[0]->Actif);
    EXPECT_EQ(moments::comparer(lus[0]->DateEvenement, 38353.375), 0);
    EXPECT_EQ(moments::comparer(lus[1]->DateEvenement, 38353.5), 0);
    EXPECT_EQ(lus[0]->PrevenirAutre, (TDureeAutre{0, 0, 1, 2, 30, 0, 0}));
    EXPECT_EQ(lus[1]->PrevenirAutre, TDureeAutre{});
    // 300 does not convert, so Prevenir stays 0.
    EXPECT_EQ(lus[1]->Prevenir, 0);
    EXPECT_EQ(lus[2]->TypeEvenement, 0);
    EXPECT_FALSE(lus[2]->Actif); // its date did not convert: kept, but not scheduled
    for (const auto& e : lus) {
        // Keys with no list take defaults: the message file reads Aucun, the program is empty,
        // both flags are off and no day is excluded.
        EXPECT_EQ(e->FichierMessageEvenement, "Aucun");
        EXPECT_EQ(e->FichierEvenement, "");
        EXPECT_FALSE(e->MajAPartirDuJourCourant);
        EXPECT_FALSE(e->MajAPartirDeHeureCourante);
        EXPECT_EQ(e->JoursAExclure, 0);
    }
    // Nothing read is lost by the next save.
    SauverEvenements(ctx, lus, {});
    TListeEvenements encore;
    // The resave wrote every key, so the reload finds no conversion failure and all three records.
    EXPECT_EQ(ChargerEvenements(ctx, encore), 0);
    EXPECT_EQ(encore.size(), 3u);
}

TEST_F(Stockage, AFullListReadsBackWholeAndMoreIsRefused) {
    TListeEvenements evenements;
    for (int i = 0; i < kMaxEvenements; ++i) {
        auto e = std::make_unique<TEnregistrementEvenement>();
        e->Nom = QString::number(i);
        e->DateEvenement = m(2024, 6, 10) + i / 1440.0;
        evenements.push_back(std::move(e));
    }
    SauverEvenements(ctx, evenements, {});
    TListeEvenements lus;
    ChargerEvenements(ctx, lus);
    EXPECT_EQ(lus.size(), size_t(kMaxEvenements));

    TListeEvenements rappels;
    rappels.push_back(std::make_unique<TEnregistrementEvenement>());
    // One reminder on top of a full event list is one record too many, so the save throws.
    EXPECT_THROW(SauverEvenements(ctx, evenements, rappels), ELimiteEvenements);
    EXPECT_EQ(liste("Nom").size(), kMaxEvenements); // the store as it was
    EXPECT_TRUE(texteLimiteEvenements().contains(QString::fromUtf8("évènements")));
}

TEST(TextesEvenements, OnlyFilesOfTheirOwnFolderAreTouched) {
    QTemporaryDir racine;
    const QString dossier = racine.filePath("moi/Messages");
    QDir().mkpath(dossier);
    const QString voisin = racine.filePath("moi/secret.txt");
    testsupport::ecrireFichier(voisin, "ne pas toucher");
    // A file named "Aucun" in the working folder must never be read or deleted.
    const QString ancien = QDir::currentPath();
    QDir::setCurrent(racine.path());
    testsupport::ecrireFichier("Aucun", "travail");

    // Only a file directly inside the folder passes, after ./ is resolved. Parent steps,
    // subfolders, the folder itself, relative names, a Windows path and a sibling folder whose
    // name merely starts with the folder's are refused.
    const std::pair<QString, bool> cas[] = {
        {dossier + "/45453,5.txt", true},
        {dossier + "/./45453,5.txt", true},
        {dossier + "/../secret.txt", false},
        {dossier + "/sous/x.txt", false},
        {dossier, false},
        {dossier + "/", false},
        {"Aucun", false},
        {"45453,5.txt", false},
        {"", false},
        {"C:\\Bavardin\\moi\\Messages\\1.txt", false},
        {dossier + "x/1.txt", false},
    };
    for (const auto& [chemin, sur] : cas)
        EXPECT_EQ(CheminTexteSur(chemin, dossier), sur) << chemin.toStdString();

    TEnregistrementEvenement e;
    // For a refused path, reading gives no lines, deleting reports false and writing throws
    // EEntreeSortie, and neither the working-folder file nor the neighbour changes.
    for (const QString& etranger : {QStringLiteral("Aucun"), dossier + "/../secret.txt"}) {
        e.FichierMessageEvenement = etranger;
        EXPECT_TRUE(LireTexteEvenement(e, dossier).isEmpty());
        EXPECT_FALSE(SupprimerTexteEvenement(e, dossier));
        EXPECT_THROW(EcrireTexteEvenement(e, {"x"}, dossier), EEntreeSortie);
    }
    EXPECT_EQ(testsupport::lireFichier("Aucun"), "travail");
    EXPECT_EQ(testsupport::lireFichier(voisin), "ne pas toucher");

    // A link inside the folder that leads out of it is not followed.
    QFile::link(voisin, dossier + "/lien.txt");
    e.FichierMessageEvenement = dossier + "/lien.txt";
    EXPECT_TRUE(LireTexteEvenement(e, dossier).isEmpty());

    e.FichierMessageEvenement = dossier + "/1.txt";
    // The text is written in Windows-1252 with CRLF after each line, the empty last one included,
    // so é becomes the single byte E9.
    EcrireTexteEvenement(e, {QString::fromUtf8("Café"), ""}, dossier);
    EXPECT_EQ(testsupport::lireFichier(e.FichierMessageEvenement), QByteArray("Caf\xE9\r\n\r\n"));
    EXPECT_EQ(LireTexteEvenement(e, dossier), (QStringList{QString::fromUtf8("Café"), ""}));
    // Deleting an accepted file removes it from disk and reports true.
    EXPECT_TRUE(SupprimerTexteEvenement(e, dossier));
    EXPECT_FALSE(QFile::exists(e.FichierMessageEvenement));
    QDir::setCurrent(ancien);
}

TEST(TextesEvenements, EventsCreatedInTheSameMillisecondGetTheirOwnFile) {
    QTemporaryDir racine;
    const double maintenant = m(2024, 6, 10, 11, 25, 20);
    // The first name is the creation moment in its stored text form followed by .txt.
    const QString premier = NouveauFichierTexte(maintenant, {}, racine.path());
    EXPECT_TRUE(premier.endsWith(moments::texteStocke(maintenant) + ".txt"));
    // Taken by a record (a program event writes no file) or by a file on disk.
    const QString second = NouveauFichierTexte(maintenant, {premier}, racine.path());
    EXPECT_NE(second, premier);
    testsupport::ecrireFichier(second, "x");
    const QString troisieme = NouveauFichierTexte(maintenant, {premier}, racine.path());
    EXPECT_NE(troisieme, premier);
    EXPECT_NE(troisieme, second);
    // Every generated name stays directly in the folder.
    for (const QString& f : {premier, second, troisieme})
        EXPECT_TRUE(CheminTexteSur(f, racine.path())) << f.toStdString();
}
