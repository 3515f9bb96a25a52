/*
 * Tests the phone directory model Annuaire against a real settings store and real directory files.
 * It covers loading private entries from the store and public ones from a file that is never
 * written, French-order tab filtering, and edits that refuse public entries. It also covers
 * byte-exact saving of the private file, CSV import, and the split read-then-apply steps. Before
 * each test the fixture points the private and public file settings into a test folder, empties
 * the store and rewrites the public file. Calling nouvelleSession() between two Annuaire objects
 * makes the second one see only what the first saved.
 */
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "directory/Annuaire.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace r = reglages;

namespace {

// Returns the test home's annuaires folder and creates it on every call, so any path built from it
// has an existing parent.
QString dossier() {
    const QString d = testsupport::dossierMaison() + QStringLiteral("/annuaires");
    QDir().mkpath(d);
    return d;
}

// Builds an entry with only a last name, an optional first name and an origin; every other field
// stays empty, and the origin defaults to private.
FicheTelephone fiche(const QString& nom, const QString& prenom = {}, Origine o = Origine::Prive) {
    FicheTelephone f;
    f.Nom = nom;
    f.Prenom = prenom;
    f.origine = o;
    return f;
}

// Fills every field listed in kChampsFiche with its list key plus the suffix, then overwrites Nom.
// For example, complete("Double", "1") has Prenom "Prenom1" and Nom "Double", so two calls with
// the same arguments give equal entries.
FicheTelephone complete(const QString& nom, const QString& suffixe) {
    FicheTelephone f;
    for (const ChampFiche& c : kChampsFiche)
        f.*c.membre = QLatin1String(c.cleListe) + suffixe;
    f.Nom = nom;
    return f;
}

// Names of the entries at the given positions, in the order of the positions, which is the order
// FiltrerOnglet returns them in.
QStringList noms(const Annuaire& a, const QList<qsizetype>& positions) {
    QStringList l;
    for (qsizetype p : positions)
        l << a.fiche(p).Nom;
    return l;
}

// Appends "*" to public entries, so one list shows both the order and the origin, e.g. "Zorro*"
// for the public Zorro.
QStringList noms(const QList<FicheTelephone>& fiches) {
    QStringList l;
    for (const FicheTelephone& f : fiches)
        l << f.Nom + (f.origine == Origine::Public ? QStringLiteral("*") : QString());
    return l;
}

// Every entry of the directory in stored order, with the same "*" marking.
QStringList noms(const Annuaire& a) {
    return noms(a.fiches());
}

// A session as the window has one: a store read from its file, closed at the end.
void nouvelleSession() {
    LibererContexte();
}

// Public file fixture. TEL0 holds its professional number under NumeroProfessionnel, next to a
// NumeroPro key that must not be read, and its e-mail under "Email". TEL3 follows a gap after
// TEL1, so only two public entries load.
const QByteArray kPublic = "[TEL0]\r\n"
                           "Nom=Public\xE9\r\n"
                           "NumeroProfessionnel=0102\r\n"
                           "NumeroPro=ignore\r\n"
                           "Email=pub@x.fr\r\n"
                           "\r\n"
                           "[TEL1]\r\n"
                           "Nom=Zorro\r\n"
                           "\r\n"
                           "[TEL3]\r\n"
                           "Nom=Apres un trou\r\n";

// Before each test the store is empty, no private file exists, the public file holds kPublic and
// the public directory is on, so Charger() alone yields the two public entries.
struct AnnuaireTest : ::testing::Test {
    void SetUp() override {
        nouvelleSession();
        // An empty section name clears the whole store, so entries saved by an earlier test cannot
        // appear here.
        Contexte().SupprimerSection(QString());
        prive = dossier() + QStringLiteral("/prive.annuaire");
        publique = dossier() + QStringLiteral("/public.annuaire");
        // With no private file, private entries come only from the store; a test that reads the
        // file back sees just what it saved itself.
        QFile::remove(prive);
        testsupport::ecrireFichier(publique, kPublic);
        r::FichierTelephonePrive.ecrire(prive);
        r::FichierTelephonePublic.ecrire(publique);
        r::UtiliserAnnuairePublic.ecrire(true);
    }
    QString prive, publique;
};

} // namespace

// Thirty tabs: the 26 letters, then four captions taken from the text table.
TEST(Onglets, ThirtyTabsTheLastFourTranslated) {
    const QStringList t = Onglet::Textes();
    ASSERT_EQ(t.size(), Onglet::kNombre);
    EXPECT_EQ(t.first(), "A");
    EXPECT_EQ(t[25], "Z");
    EXPECT_EQ(t.mid(26),
              (QStringList{"Autres", "Tous", "Tous les publics", QStringLiteral("Tous les privés")}));
}

// Tab 3 is "D", tab 4 "E", 26 "Autres", 27 "Tous", 28 public only and 29 private only.
TEST(Onglets, EachTabAdmitsWhatItsCaptionSays) {
    const FicheTelephone d = fiche("Durand"), dmin = fiche("dupont"), dapo = fiche("d'Artagnan"),
                         eacc = fiche(QStringLiteral("Éloi")), chiffre = fiche("3M"), vide = fiche(""),
                         pub = fiche("Dalton", {}, Origine::Public), blanc = fiche(" Durand");
    struct Cas {
        int onglet;
        FicheTelephone f;
        bool attendu;
    };
    // The first character is taken as written, with case ignored. " Durand" and "Éloi" fall under
    // Autres rather than D or E, and an empty name belongs to no letter. Letter tabs admit public
    // entries too. The numbers 99 and -1, outside 0 to 29, are expected to admit the entries
    // tried.
    const Cas cas[] = {
        {3, d, true},      {3, dmin, true},     {3, dapo, true},  {3, pub, true},  {4, eacc, false},
        {26, eacc, true},  {26, chiffre, true}, {26, vide, true}, {26, d, false},  {26, blanc, true},
        {3, blanc, false}, {0, vide, false},    {27, vide, true}, {27, pub, true}, {28, pub, true},
        {28, d, false},    {29, d, true},       {29, pub, false}, {99, pub, true}, {-1, d, true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(Onglet::numero(c.onglet).admet(c.f), c.attendu) << c.onglet << " " << c.f.Nom.toStdString();
}

TEST_F(AnnuaireTest, LoadsPrivateThenPublicEntriesAndSortsThemInFrenchOrder) {
    Annuaire a;
    // Eight names mixing case and accents, stored in this order; the sorted tab below must not
    // follow it.
    for (const char16_t* n : {u"Zoé", u"Ève", u"Émile", u"eric", u"Élodie", u"Emma", u"Eric", u"Dupont"})
        a.Ajouter(fiche(QString::fromUtf16(n)));
    // nullopt means no error message: both the store and the private file were written.
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);

    nouvelleSession();
    Annuaire b;
    ASSERT_EQ(b.Charger(), std::nullopt);
    // Private entries first, as stored; the public file's TEL0 and TEL1 (TEL3 follows a gap).
    EXPECT_EQ(noms(b), (QStringList{QStringLiteral("Zoé"), QStringLiteral("Ève"), QStringLiteral("Émile"),
                                    "eric", QStringLiteral("Élodie"), "Emma", "Eric", "Dupont",
                                    QStringLiteral("Publicé*"), "Zorro*"}));
    // Position 8 is the first public entry, right after the eight private ones.
    const FicheTelephone& p = b.fiche(8);
    EXPECT_EQ(p.NumeroPro, "0102"); // read under its public key
    EXPECT_EQ(p.EMail, "pub@x.fr");
    // Tab 27 compares without accents and case first: Élodie, Émile and Emma order as elodie,
    // emile, emma. Of two equal words, lowercase "eric" precedes "Eric", and "Ève" follows both as
    // eve.
    EXPECT_EQ(
        noms(b, b.FiltrerOnglet(Onglet::numero(27))),
        (QStringList{"Dupont", QStringLiteral("Élodie"), QStringLiteral("Émile"), "Emma", "eric", "Eric",
                     QStringLiteral("Ève"), QStringLiteral("Publicé"), QStringLiteral("Zoé"), "Zorro"}));
    // Only names starting with an unaccented E or e land on tab 4; the É names went to Autres.
    EXPECT_EQ(noms(b, b.FiltrerOnglet(Onglet::numero(4))), (QStringList{"Emma", "eric", "Eric"}));
    EXPECT_EQ(noms(b, b.FiltrerOnglet(Onglet::numero(28))),
              (QStringList{QStringLiteral("Publicé"), "Zorro"}));

    // With the public directory off, a second Charger replaces the content rather than adding to
    // it, giving 8 and not 18.
    r::UtiliserAnnuairePublic.ecrire(false);
    b.Charger();
    EXPECT_EQ(b.nombre(), 8);
}

TEST_F(AnnuaireTest, EditsTouchPrivateEntriesOnly) {
    Annuaire a;
    a.Charger();
    // The two public entries; TEL3 is not read.
    ASSERT_EQ(a.nombre(), 2);
    // Adding needs a last name: an empty one is refused, while a single blank is accepted.
    EXPECT_FALSE(a.Ajouter(fiche("", "Sans nom")));
    EXPECT_TRUE(a.Ajouter(fiche(" ", "Blanc")));
    // Identical entries may be added twice. Positions are now 2 for " ", and 3 and 4 for the two
    // "Double" entries.
    EXPECT_TRUE(a.Ajouter(complete("Double", "1")));
    EXPECT_TRUE(a.Ajouter(complete("Double", "1")));
    // A private copy of a public entry is found as the private one.
    FicheTelephone copie = a.fiche(0);
    copie.origine = Origine::Prive;
    // The copy lands at position 5. LocaliserFiche tells it apart from public entry 0 even though
    // every field except the origin matches.
    EXPECT_TRUE(a.Ajouter(copie));
    EXPECT_EQ(a.LocaliserFiche(copie), 5);
    EXPECT_EQ(a.LocaliserFiche(a.fiche(0)), 0);
    // Of two identical entries, the first one, at 3, is found.
    EXPECT_EQ(a.LocaliserFiche(complete("Double", "1")), 3);
    EXPECT_EQ(a.LocaliserFiche(fiche("Personne")), -1);

    // Public positions 0 and 1 and the out-of-range positions -1 and 99 are refused by both
    // Modifier and Supprimer.
    const std::pair<qsizetype, bool> refus[] = {{0, false}, {1, false}, {-1, false}, {99, false}};
    for (const auto& [pos, attendu] : refus) {
        EXPECT_EQ(a.Modifier(pos, fiche("X")), attendu);
        EXPECT_EQ(a.Supprimer(pos), attendu);
    }
    EXPECT_TRUE(a.Modifier(3, fiche("", "nom vide accepte"))); // allowed when changing
    // Removes the second "Double", so the private copy moves from 5 to 4.
    EXPECT_TRUE(a.Supprimer(4));
    EXPECT_EQ(noms(a),
              (QStringList{QStringLiteral("Publicé*"), "Zorro*", " ", "", QStringLiteral("Publicé")}));
    EXPECT_EQ(a.fiche(3).origine, Origine::Prive);
    // Tab Autres holds the empty and the blank name, with the empty one first.
    EXPECT_EQ(noms(a, a.FiltrerOnglet(Onglet::numero(26))), (QStringList{"", " "}));
}

TEST_F(AnnuaireTest, PrivateFileHoldsPrivateEntriesOnlyByteForByte) {
    Annuaire a;
    a.Charger();
    FicheTelephone un = complete(QStringLiteral("Dupré"), QStringLiteral("é"));
    un.EMail = "un@x.fr";
    un.WWW = "http://un.fr";
    a.Ajouter(un);
    a.Ajouter(fiche("Deux", QStringLiteral("Ève")));
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
    // The private file holds only the private entries, numbered from TEL0. Each entry has all ten
    // keys even when empty, with CR LF line ends and a blank line after each section.
    EXPECT_EQ(testsupport::lireFichier(prive), QByteArray("[TEL0]\r\n"
                                                          "Nom=Dupr\xE9\r\n"
                                                          "Prenom=Prenom\xE9\r\n"
                                                          "Numero=Numero\xE9\r\n"
                                                          "NumeroPro=NumeroPro\xE9\r\n"
                                                          "NumeroPortable=NumeroPortable\xE9\r\n"
                                                          "Adresse=Adresse\xE9\r\n"
                                                          "CodePostal=CodePostal\xE9\r\n"
                                                          "Ville=Ville\xE9\r\n"
                                                          "EMail=un@x.fr\r\n"
                                                          "WWW=http://un.fr\r\n"
                                                          "\r\n"
                                                          "[TEL1]\r\n"
                                                          "Nom=Deux\r\n"
                                                          "Prenom=\xC8ve\r\n"
                                                          "Numero=\r\n"
                                                          "NumeroPro=\r\n"
                                                          "NumeroPortable=\r\n"
                                                          "Adresse=\r\n"
                                                          "CodePostal=\r\n"
                                                          "Ville=\r\n"
                                                          "EMail=\r\n"
                                                          "WWW=\r\n"
                                                          "\r\n"));
    // Saving leaves the public file exactly as SetUp wrote it.
    EXPECT_EQ(testsupport::lireFichier(publique), kPublic);

    // Read as a public directory, the private file shows no professional number.
    const auto relues = Annuaire::fichesDe(FichierIni::analyser(testsupport::lireFichier(prive)));
    ASSERT_EQ(relues.size(), 2);
    EXPECT_EQ(relues[0].NumeroPro, QString());
    // The e-mail still reads because keys compare without regard to case, as with "Email" in
    // kPublic.
    EXPECT_EQ(relues[0].EMail, "un@x.fr");
}

// The private file name is set to the public file three ways: the same path, a path through "./"
// and a symbolic link. Each time, saving must refuse to write to it and say so.
TEST_F(AnnuaireTest, ThePublicFileNeverChangesNotEvenUnderThePrivateName) {
    const QString lien = dossier() + QStringLiteral("/lien.annuaire");
    QFile::remove(lien);
    ASSERT_TRUE(QFile::link(publique, lien));
    for (const QString& nomPrive : {publique, dossier() + QStringLiteral("/./public.annuaire"), lien}) {
        r::FichierTelephonePrive.ecrire(nomPrive);
        nouvelleSession();
        Annuaire a;
        a.Charger();
        a.Ajouter(fiche("Nouveau"));
        // "Nouveau" sits at position 2, after the two public entries; only "Garde" should remain.
        a.Supprimer(a.LocaliserFiche(fiche("Nouveau")));
        a.Ajouter(fiche("Garde"));
        const auto erreur = a.SauverAnnuaire();
        // The error names the public directory whichever spelling leads to it.
        ASSERT_TRUE(erreur.has_value()) << nomPrive.toStdString();
        EXPECT_TRUE(erreur->contains(QStringLiteral("annuaire public"))) << erreur->toStdString();
        EXPECT_EQ(testsupport::lireFichier(publique), kPublic);
        // The store is saved all the same.
        nouvelleSession();
        // With the public directory off, Charger gives the private entries held in the store,
        // which shows the store was written despite the error.
        r::UtiliserAnnuairePublic.ecrire(false);
        Annuaire b;
        b.Charger();
        EXPECT_EQ(noms(b), QStringList{"Garde"});
        r::UtiliserAnnuairePublic.ecrire(true);
        // Clears what this round stored, so the next spelling starts from an empty store.
        Contexte().SupprimerSection(QStringLiteral("Telephone"));
    }
}

TEST_F(AnnuaireTest, AWriteErrorIsReportedAfterTheStoreIsSaved) {
    // A private file inside a missing folder, and a folder given as the file name, both fail to
    // open for writing.
    const QString cas[] = {dossier() + QStringLiteral("/absent/prive.annuaire"), dossier()};
    for (const QString& chemin : cas) {
        r::FichierTelephonePrive.ecrire(chemin);
        Annuaire a;
        a.Ajouter(fiche("Martin"));
        // There is no Charger here, and the save replaces the stored list with this single entry,
        // so each round stores only "Martin".
        const auto erreur = a.SauverAnnuaire();
        ASSERT_TRUE(erreur.has_value());
        EXPECT_TRUE(erreur->startsWith(QStringLiteral("Impossible d'écrire le fichier")))
            << erreur->toStdString();
        nouvelleSession();
        Annuaire b;
        // ChargerPrives reads the store alone, showing it was saved before the file error was
        // reported.
        b.ChargerPrives();
        EXPECT_EQ(noms(b), QStringList{"Martin"});
    }
    // No private file named: the store alone, and no message.
    r::FichierTelephonePrive.ecrire(QString());
    Annuaire c;
    c.Ajouter(fiche("Seul"));
    EXPECT_EQ(c.SauverAnnuaire(), std::nullopt);
}

// The 1500 entries go through the store and the private file in two sessions; loading back checks
// both order and content.
TEST_F(AnnuaireTest, MoreThan1001EntriesSurviveTwoSessions) {
    r::UtiliserAnnuairePublic.ecrire(false);
    {
        Annuaire a;
        a.Charger();
        for (int i = 0; i < 1500; ++i)
            a.Ajouter(complete(QStringLiteral("Nom%1").arg(i), QString::number(i)));
        ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
    }
    nouvelleSession();
    {
        Annuaire a;
        a.Charger();
        ASSERT_EQ(a.nombre(), 1500);
        EXPECT_EQ(a.fiche(1499), complete("Nom1499", "1499"));
        // Deleting the first entry shifts every other one down by one: "Nom1" becomes position 0
        // and "Nom1499" becomes 1498.
        a.Supprimer(0);
        a.Ajouter(fiche("Dernier"));
        ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
    }
    nouvelleSession();
    Annuaire a;
    a.Charger();
    ASSERT_EQ(a.nombre(), 1500);
    EXPECT_EQ(a.fiche(0), complete("Nom1", "1"));
    EXPECT_EQ(a.fiche(1498), complete("Nom1499", "1499"));
    EXPECT_EQ(a.fiche(1499).Nom, "Dernier");
    // The private file holds exactly one section per entry.
    EXPECT_EQ(FichierIni::analyser(testsupport::lireFichier(prive)).nombreSections(), 1500);
}

// Store lists of lengths 3, 1, 4 and 2 give 4 entries: the longest list sets the count, and a list
// that runs out reads as empty.
TEST_F(AnnuaireTest, ListsOfUnequalLengthsReadMissingItemsAsEmpty) {
    Contexte().EcrireListe({"Un", "Deux", "Trois"}, "Telephone", "Nom");
    Contexte().EcrireListe({"P1"}, "Telephone", "Prenom");
    Contexte().EcrireListe({"N1", "N2", "N3", "N4"}, "Telephone", "Numero");
    Contexte().EcrireListe({"e1", "e2"}, "Telephone", "EMail");
    r::UtiliserAnnuairePublic.ecrire(false);
    Annuaire a;
    a.Charger();
    ASSERT_EQ(a.nombre(), 4);
    EXPECT_EQ(a.fiche(1).Prenom, QString());
    EXPECT_EQ(a.fiche(1).EMail, "e2");
    EXPECT_EQ(a.fiche(2).EMail, QString());
    EXPECT_EQ(a.fiche(3).Nom, QString()); // its number is kept
    EXPECT_EQ(a.fiche(3).Numero, "N4");
    // Saving writes each field's list at the common length of 4, padded with empty items. Ville
    // was never written, yet comes back as four empty strings.
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
    const std::pair<const char*, QStringList> attendues[] = {
        {"Nom", {"Un", "Deux", "Trois", ""}}, {"Prenom", {"P1", "", "", ""}},
        {"Numero", {"N1", "N2", "N3", "N4"}}, {"EMail", {"e1", "e2", "", ""}},
        {"Ville", {"", "", "", ""}},
    };
    for (const auto& [champ, valeurs] : attendues) {
        QStringList lue;
        Contexte().LireListe(lue, "Telephone", QLatin1String(champ));
        EXPECT_EQ(lue, valeurs) << champ;
    }
}

// Items are numbered keys under "Telephone\\Nom". Reading walks 0, 1, 2 whatever the order they
// were written in and stops at the first missing number, 3, so "E" at 4 is not read.
TEST_F(AnnuaireTest, ListsWithGapsOrOtherTypesStopOrReadEmpty) {
    Contexte().EcrireChaine("Telephone\\Nom", "0", "A");
    Contexte().EcrireChaine("Telephone\\Nom", "2", "C");
    Contexte().EcrireChaine("Telephone\\Nom", "1", "B"); // written out of order
    Contexte().EcrireChaine("Telephone\\Nom", "4", "E"); // after a gap
    // An integer item reads as an empty string, and the string item after it still reads.
    Contexte().EcrireEntier("Telephone\\Prenom", "0", 7);
    Contexte().EcrireChaine("Telephone\\Prenom", "1", "b");
    Annuaire a;
    a.ChargerPrives();
    ASSERT_EQ(noms(a), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(a.fiche(0).Prenom, QString());
    EXPECT_EQ(a.fiche(1).Prenom, "b");
}

TEST_F(AnnuaireTest, CsvImportReplacesPrivateEntriesOrChangesNothing) {
    Annuaire a;
    a.Charger();
    a.Ajouter(fiche("Ancien"));
    const QStringList avant = noms(a);

    const QString tube = dossier() + QStringLiteral("/tube.csv");
    QFile::remove(tube);
    // A leftover pipe is removed before a new one is made; the test stops if it cannot be created.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    // Three sources that cannot be imported: a missing file, a folder and a named pipe.
    for (const QString& mauvais : {dossier() + QStringLiteral("/absent.csv"), dossier(), tube}) {
        const auto erreur = a.ImporterCSV(mauvais);
        ASSERT_TRUE(erreur.has_value());
        EXPECT_FALSE(erreur->isEmpty());
        // A failed import leaves the entries as they were, "Ancien" included.
        EXPECT_EQ(noms(a), avant);
    }

    const QString csv = dossier() + QStringLiteral("/import.csv");
    // The fields are first name, last name and e-mail. "Sans;;nom" has no last name and is
    // skipped, and the last line is in single-byte accents with no line end.
    testsupport::ecrireFichier(csv, "Jean;Dupont;j@x.fr\r\nSans;;nom\n\xC9lise;\xC9tienne");
    ASSERT_EQ(a.ImporterCSV(csv), std::nullopt);
    // The imported entries replace every private one, "Ancien" included, and come before the
    // public ones, which stay.
    EXPECT_EQ(noms(a),
              (QStringList{"Dupont", QStringLiteral("Étienne"), QStringLiteral("Publicé*"), "Zorro*"}));
    EXPECT_EQ(a.fiche(0).EMail, "j@x.fr");
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);

    nouvelleSession();
    Annuaire b;
    b.ChargerPrives();
    // Only the two imported entries were stored.
    EXPECT_EQ(noms(b), (QStringList{"Dupont", QStringLiteral("Étienne")}));
}

// The two-step calls must give the same result as Charger and ImporterCSV.
TEST_F(AnnuaireTest, ReadingApartGivesWhatTheOneStepLoadAndImportGive) {
    Annuaire a;
    a.Ajouter(fiche("Prive"));
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);

    // The opening: the store, then the public file read apart (a missing one gives nothing).
    Annuaire b;
    b.ChargerSansPublics();
    // fichierPublicEnUsage gives the configured public file while the public directory is on;
    // lirePublics reads it and ajouterPublics adds its entries.
    EXPECT_EQ(b.ajouterPublics(Annuaire::lirePublics(b.fichierPublicEnUsage())), std::nullopt);
    Annuaire c;
    c.Charger();
    EXPECT_EQ(b.fiches(), c.fiches());
    EXPECT_EQ(noms(b, b.FiltrerOnglet(Onglet::numero(27))), noms(c, c.FiltrerOnglet(Onglet::numero(27))));
    EXPECT_EQ(Annuaire::lirePublics(dossier() + QStringLiteral("/absent")).fiches.size(), 0);
    r::UtiliserAnnuairePublic.ecrire(false);
    EXPECT_EQ(b.fichierPublicEnUsage(), QString());
    r::UtiliserAnnuairePublic.ecrire(true);

    // The import: what was held comes back to the caller; a bad file changes nothing.
    const QString csv = dossier() + QStringLiteral("/import.csv");
    testsupport::ecrireFichier(csv, "Jean;Zadig\r\nAnne;Alma");
    // A read from the missing file "import.csvx" carries its error, and applying it must change
    // nothing.
    Annuaire::LectureImport mauvaise = Annuaire::lireImport(csv + QStringLiteral("x"), publique);
    EXPECT_TRUE(b.appliquerImport(mauvaise).has_value());
    EXPECT_EQ(b.fiches(), c.fiches());
    Annuaire::LectureImport lecture = Annuaire::lireImport(csv, b.fichierPublicEnUsage());
    // After applying, lecture.importees holds the entries b had before, private and public alike.
    EXPECT_EQ(b.appliquerImport(lecture), std::nullopt);
    EXPECT_EQ(noms(lecture.importees), noms(c));
    // Tab 27 now shows the two imported last names sorted among the public ones.
    EXPECT_EQ(noms(b, b.FiltrerOnglet(Onglet::numero(27))),
              (QStringList{"Alma", QStringLiteral("Publicé"), "Zadig", "Zorro"}));
}

// A named pipe, a folder, a missing file and an empty name are each given as the public file; all
// are skipped without an error.
TEST_F(AnnuaireTest, APublicFileThatIsNoRegularFileIsSkipped) {
    const QString tube = dossier() + QStringLiteral("/tube.annuaire");
    QFile::remove(tube);
    ASSERT_EQ(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
    for (const QString& chemin :
         {tube, dossier(), dossier() + QStringLiteral("/absent.annuaire"), QString()}) {
        r::FichierTelephonePublic.ecrire(chemin);
        Annuaire a;
        a.Ajouter(fiche("Avant"));
        // Charger also drops "Avant", added before it, and the store is empty, so nothing at all
        // is left.
        EXPECT_EQ(a.Charger(), std::nullopt);
        EXPECT_EQ(a.nombre(), 0);
    }
}

TEST_F(AnnuaireTest, LineBreaksStoredInAFieldCannotAddASectionToThePrivateFile) {
    // The stored values contain CR LF, LF alone and CR alone, and the first one imitates a section
    // header.
    Contexte().EcrireListe({QStringLiteral("Un\r\n[TEL1]\r\nNom=Pirate"), "Deux"}, "Telephone", "Nom");
    Contexte().EcrireListe({QStringLiteral("a\nb"), QStringLiteral("c\rd")}, "Telephone", "Ville");
    Annuaire a;
    a.ChargerPrives();
    ASSERT_EQ(a.SauverAnnuaire(), std::nullopt);
    // Each line break, with CR LF counting as one, becomes a single space in the file, so only
    // TEL0 and TEL1 exist.
    const FichierIni ini = FichierIni::analyser(testsupport::lireFichier(prive));
    EXPECT_EQ(ini.sections(), (QStringList{"TEL0", "TEL1"}));
    EXPECT_EQ(ini.lireChaine("TEL0", "Nom"), "Un [TEL1] Nom=Pirate");
    EXPECT_EQ(ini.lireChaine("TEL1", "Nom"), "Deux");
    EXPECT_EQ(ini.lireChaine("TEL0", "Ville"), "a b");
    EXPECT_EQ(ini.lireChaine("TEL1", "Ville"), "c d");
}
