#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "preferences/LancementSession.h"
#include "preferences/Preferences.h"
#include "shell/base/UUtils.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace r = reglages;

namespace {

struct PreferencesTest : ::testing::Test {
    void SetUp() override { Contexte().SupprimerSection(""); }
};

// What OK asked of the program, in order, with the nickname stored at the time.
struct EffetsEssai final : IEffetsPreferences {
    QStringList appels;
    QString surnomLorsDeLAnnonce;
    bool echecLancement = false;
    void reglerMessagerie(bool actif, int minutes) override {
        appels << QStringLiteral("messagerie %1 %2").arg(actif).arg(minutes);
    }
    void annoncerIcone() override {
        appels << QStringLiteral("icone");
        surnomLorsDeLAnnonce = r::SurnomUtilisateur.lire();
    }
    void choisirLangage(const QString& nom) override { appels << QStringLiteral("langage ") + nom; }
    void lancementAutomatique(bool actif) override {
        if (echecLancement)
            throw EEntreeSortie(QStringLiteral("dossier autostart en lecture seule"));
        appels << QStringLiteral("lancement %1").arg(actif);
    }
    void cacher() override { appels << QStringLiteral("cacher"); }
};

QString clair(const QString& brouille) {
    return cp1252::decode(Debrouiller(cp1252::encode(brouille), kCleMotsDePasse));
}

ChampsCompte compte(const QString& libelle, const QString& passe = QString()) {
    return {libelle + QStringLiteral(".example"), QStringLiteral("110"), QStringLiteral("moi"), passe,
            libelle};
}

} // namespace

TEST(Saisies, IntervalPortAndIconAreBoundedWhateverIsTyped) {
    const std::pair<const char*, int> minutes[] = {
        {"", 1},
        {"0", 1},
        {"abc", 1},
        {"-3", 1},
        {" 7 ", 7},
        {"15", 15},
        {"500", 500},
        {"501", 500},
        {"99999999999999999999", 1},
        {"12345678901", 500},
        {"1.5", 1},
    };
    for (const auto& [texte, attendu] : minutes)
        EXPECT_EQ(MinutesMessagerie(QString::fromLatin1(texte)), attendu) << texte;

    EXPECT_EQ(PortMessagerie(""), "110");
    EXPECT_EQ(PortMessagerie(" 995 "), "995");
    EXPECT_EQ(PortMessagerie("65535"), "65535");
    for (const char* refuse : {"0", "65536", "-1", "pop", "110a"})
        EXPECT_EQ(PortMessagerie(QString::fromLatin1(refuse)), std::nullopt) << refuse;

    EXPECT_EQ(IndexPersonnage("3", 108), 3);
    EXPECT_EQ(IndexPersonnage("107", 108), 107);
    for (const char* rien : {"", "2", "0", "-1", "108", "1e3", "sept"})
        EXPECT_EQ(IndexPersonnage(QString::fromLatin1(rien), 108), std::nullopt) << rien;
}

TEST_F(PreferencesTest, AFirstOpeningOnAnEmptyStoreShowsTheDefaults) {
    const ValeursPreferences v = ChargerPreferences();
    EXPECT_EQ(v.minutes, "1");
    EXPECT_EQ(v.tauxPostIt, 250);
    EXPECT_EQ(v.tauxHorloge, 250);
    EXPECT_EQ(v.tauxImage, 250);
    EXPECT_EQ(v.iconeChoisie, "");
    EXPECT_EQ(v.langage, "");
    EXPECT_EQ(v.surnom, NomUtilisateurWindows());
    TComptesEmail comptes;
    EXPECT_EQ(comptes.Charger(), std::nullopt);
    EXPECT_EQ(comptes.nombre(), 0);
    // A stored interval out of bounds shows bounded.
    r::Edit_MessagerieTemps.ecrire("0");
    EXPECT_EQ(ChargerPreferences().minutes, "1");
    r::Edit_MessagerieTemps.ecrire("900");
    EXPECT_EQ(ChargerPreferences().minutes, "500");
}

TEST_F(PreferencesTest, AccountsAddRemoveChangeAndMakeCurrent) {
    TComptesEmail c;
    c.Charger();
    // A blank label adds nothing.
    EXPECT_EQ(c.Ajouter(compte("  ")), std::nullopt);
    EXPECT_EQ(c.nombre(), 0);
    // The first account becomes current at once; the second leaves it current.
    EXPECT_EQ(c.Ajouter(compte("Maison", "secret")), 0);
    EXPECT_EQ(c.Courant().libelle, "Maison");
    EXPECT_EQ(c.Courant().motDePasse, "secret");
    c.Ajouter(compte("Bureau"));
    c.Ajouter(compte("Club"));
    EXPECT_EQ(c.Courant().libelle, "Maison");
    // Removing another one leaves the current one.
    EXPECT_EQ(c.Supprimer(2), std::nullopt);
    EXPECT_EQ(c.Courant().libelle, "Maison");
    c.Ajouter(compte("Club"));
    // Removing the current one of three makes the first remaining one current.
    EXPECT_EQ(c.Supprimer(0), 0);
    EXPECT_EQ(c.Courant().libelle, "Bureau");
    // Renaming the current one keeps it current under its new label.
    ChampsCompte renomme = compte("Travail", "autre");
    EXPECT_EQ(c.Modifier(0, renomme), 0);
    EXPECT_EQ(c.Courant(), renomme);
    // Changing another one does not touch the current one.
    c.Modifier(1, compte("Club2"));
    EXPECT_EQ(c.Courant().libelle, "Travail");
    EXPECT_EQ(c.libelles(), QStringList({"Travail", "Club2"}));
    // Nothing selected: nothing happens.
    EXPECT_EQ(c.Supprimer(std::nullopt), std::nullopt);
    EXPECT_EQ(c.Modifier(7, compte("X")), std::nullopt);
    c.ParDefaut(std::nullopt);
    EXPECT_EQ(c.Courant().libelle, "Travail");
    EXPECT_EQ(c.nombre(), 2);
    // Nothing is stored before Sauver.
    EXPECT_TRUE(r::EmailLibelle.lire().isEmpty());
}

TEST_F(PreferencesTest, RemovingTheOnlyAccountKeepsItAsTheCurrentOne) {
    TComptesEmail c;
    c.Charger();
    c.Ajouter(compte("Seul", "pw"));
    EXPECT_EQ(c.Supprimer(0), std::nullopt);
    EXPECT_EQ(c.nombre(), 0);
    EXPECT_EQ(c.Courant().libelle, "Seul");
    c.Sauver();
    EXPECT_EQ(r::Edit_LibelleCompte.lire(), "Seul");
    EXPECT_TRUE(r::EmailLibelle.lire().isEmpty());
}

TEST_F(PreferencesTest, PasswordsAreStoredScrambledInBothPlacesAndReadBack) {
    TComptesEmail c;
    c.Charger();
    c.Ajouter(compte("Maison", "mot dé passe"));
    c.Sauver();
    EXPECT_NE(r::Edit_PasseUtilisateur.lire(), "mot dé passe");
    EXPECT_EQ(clair(r::Edit_PasseUtilisateur.lire()), "mot dé passe");
    EXPECT_EQ(clair(r::EmailPassword.lire().value(0)), "mot dé passe");
    EXPECT_EQ(r::EmailHote.lire(), QStringList{"Maison.example"});
    // Reopened, the current account is selected and shows in clear.
    TComptesEmail relu;
    EXPECT_EQ(relu.Charger(), 0);
    EXPECT_EQ(relu.Entree(0).motDePasse, "mot dé passe");
    EXPECT_EQ(relu.Courant().motDePasse, "mot dé passe");
}

TEST_F(PreferencesTest, TwoAccountsOfOneLabelAndListsOfUnequalLengths) {
    TComptesEmail c;
    c.Charger();
    c.Ajouter(compte("Double"));
    c.Ajouter({"autre.example", "995", "lui", "", "Double"});
    c.ParDefaut(1);
    c.Sauver();
    TComptesEmail relu;
    EXPECT_EQ(relu.Charger(), 0); // the first account of that label
    EXPECT_EQ(relu.Courant().hote, "autre.example");

    // An import left the lists of unequal lengths: a missing item reads as empty.
    r::EmailHote.ecrire({"a.example", "b.example", "c.example"});
    r::EmailLibelle.ecrire({"A"});
    TComptesEmail inegal;
    inegal.Charger();
    EXPECT_EQ(inegal.nombre(), 3);
    EXPECT_EQ(inegal.Entree(2), (ChampsCompte{"c.example", "", "", "", ""}));
    // The current label "Double" is not among them: the first account becomes current.
    EXPECT_EQ(inegal.Supprimer(2), 0);
    EXPECT_EQ(inegal.Courant().hote, "a.example");
    inegal.Sauver();
    EXPECT_EQ(r::EmailPort.lire().size(), 2);
    EXPECT_EQ(r::EmailLibelle.lire().size(), 2);
}

TEST(PostIt, ANameIsRefusedWhenBlankOrTakenWhateverTheCase) {
    const QList<EntreePostIt> liste{{"Courses", true}};
    EXPECT_FALSE(PeutAjouterPostIt(liste, "courses"));
    EXPECT_FALSE(PeutAjouterPostIt(liste, "COURSES"));
    EXPECT_FALSE(PeutAjouterPostIt(liste, "  "));
    EXPECT_TRUE(PeutAjouterPostIt(liste, "Courses 2"));
}

TEST_F(PreferencesTest, OkStoresEverythingAnnouncesTheIconBeforeTheNicknameAndSetsThePace) {
    r::SurnomUtilisateur.ecrire("Alice");
    ValeursPreferences v = ChargerPreferences();
    v.surnom = "Jean Dupont";
    v.iconeChoisie = "3";
    v.verificationPeriodique = true;
    v.minutes = "15";
    v.langage = "Anglais";
    v.postIts = {{"Courses", false}, {"Travail", true}};
    v.tauxImage = 90;
    TComptesEmail comptes;
    comptes.Charger();
    EffetsEssai effets;
    QStringList echecs;
    EnregistrerPreferences(v, comptes, effets, [&](const QString& m) { echecs << m; });
    EXPECT_TRUE(echecs.isEmpty()) << echecs.join('\n').toStdString();
    EXPECT_EQ(effets.appels,
              QStringList({"lancement 0", "icone", "messagerie 1 15", "cacher", "langage Anglais"}));
    EXPECT_EQ(effets.surnomLorsDeLAnnonce, "Alice");
    EXPECT_EQ(r::SurnomUtilisateur.lire(), "Jean_Dupont");
    EXPECT_EQ(r::ChoixPersonnage.lire(), "3");
    EXPECT_EQ(r::Edit_MessagerieTemps.lire(), "15");
    EXPECT_TRUE(r::CheckBox_FrequenceVerification.lire());
    EXPECT_EQ(r::Langage.lire(), "Anglais");
    EXPECT_EQ(r::PostItListe.lire(), QStringList({"Courses", "Travail"}));
    EXPECT_EQ(r::PostItActifs.lire(), QStringList({"Travail"}));
    EXPECT_EQ(r::ImageTauxTransparent.lire(), 90);
    EXPECT_EQ(r::PostItTauxTransparent.lire(), 250);
}

TEST_F(PreferencesTest, NicknamesAndIntervalsAreStoredCleaned) {
    const std::pair<const char*, const char*> surnoms[] = {
        {"Jean Dupont", "Jean_Dupont"}, {"Élise 2", "lise_"}, {"42", "Generique"}, {"", "Generique"}};
    const std::pair<const char*, const char*> minutes[] = {{"0", "1"}, {"", "1"}, {"900", "500"}, {"x", "1"}};
    for (std::size_t i = 0; i < std::size(surnoms); ++i) {
        ValeursPreferences v;
        v.surnom = QString::fromUtf8(surnoms[i].first);
        v.minutes = QString::fromUtf8(minutes[i].first);
        v.verificationPeriodique = true;
        TComptesEmail comptes;
        EffetsEssai effets;
        EnregistrerPreferences(v, comptes, effets, [](const QString&) {});
        EXPECT_EQ(r::SurnomUtilisateur.lire(), QString::fromUtf8(surnoms[i].second)) << surnoms[i].first;
        EXPECT_EQ(r::Edit_MessagerieTemps.lire(), QString::fromUtf8(minutes[i].second)) << minutes[i].first;
        EXPECT_TRUE(effets.appels.contains(QStringLiteral("messagerie 1 ") + minutes[i].second));
    }
}

TEST_F(PreferencesTest, AFailingStepIsReportedAndTheLaterStepsStillRun) {
    ValeursPreferences v;
    v.surnom = "Bruno";
    v.lancementAutomatique = true;
    TComptesEmail comptes;
    EffetsEssai effets;
    effets.echecLancement = true;
    QStringList echecs;
    EnregistrerPreferences(v, comptes, effets, [&](const QString& m) { echecs << m; });
    ASSERT_EQ(echecs.size(), 1);
    EXPECT_TRUE(echecs[0].contains("lancement au démarrage")) << echecs[0].toStdString();
    EXPECT_TRUE(echecs[0].contains("lecture seule"));
    EXPECT_TRUE(r::LancementAutomatique.lire());
    EXPECT_EQ(r::SurnomUtilisateur.lire(), "Bruno");
    EXPECT_TRUE(effets.appels.contains("icone"));
}

TEST(LancementSession, ExecLinesAreQuotedAndEscapedForADesktopEntry) {
    const std::pair<const char*, const char*> cas[] = {
        {"/usr/bin/Bavardin", "/usr/bin/Bavardin"},
        {"/opt/mon dossier/Bavardin", "\"/opt/mon dossier/Bavardin\""},
        {"/opt/a$b/Bavardin", "\"/opt/a\\\\$b/Bavardin\""},
        {"/opt/\"q\"/Bavardin", "\"/opt/\\\\\"q\\\\\"/Bavardin\""},
        {"/opt/100%/Bavardin", "/opt/100%%/Bavardin"},
        {"/opt/a\\b/Bavardin", "\"/opt/a\\\\\\\\b/Bavardin\""},
    };
    for (const auto& [chemin, attendu] : cas)
        EXPECT_EQ(LigneExec(QString::fromUtf8(chemin)), QString::fromUtf8(attendu)) << chemin;
}

TEST_F(PreferencesTest, TheSessionEntryIsWrittenRemovedAndRefreshedWhenTheProgramMoved) {
    const QString fichier = FichierLancementSession();
    EXPECT_TRUE(fichier.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_TRUE(fichier.endsWith("/autostart/Bavardin.desktop"));
    const QString run = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // Nothing to refresh without an entry.
    RafraichirLancementSession("/nouveau/Bavardin");
    EXPECT_FALSE(QFile::exists(fichier));

    EcrireLancementSession(true, "/opt/mon dossier/Bavardin");
    const QByteArray contenu = testsupport::lireFichier(fichier);
    EXPECT_TRUE(contenu.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(contenu.contains("\nType=Application\n"));
    EXPECT_TRUE(contenu.contains("\nExec=\"/opt/mon dossier/Bavardin\"\n"));
    EXPECT_EQ(LireCleSysteme(Racine::CurrentUser, run, "Bavardin"), "/opt/mon dossier/Bavardin");
    // The desktop's own checker accepts it, when the machine has it.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess p;
        p.start("desktop-file-validate", {fichier});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }

    // The next start from elsewhere follows the program; from the same place it changes nothing.
    RafraichirLancementSession("/usr/bin/Bavardin");
    EXPECT_TRUE(testsupport::lireFichier(fichier).contains("\nExec=/usr/bin/Bavardin\n"));
    EXPECT_EQ(LireCleSysteme(Racine::CurrentUser, run, "Bavardin"), "/usr/bin/Bavardin");
    const QDateTime avant = QFileInfo(fichier).lastModified();
    RafraichirLancementSession("/usr/bin/Bavardin");
    EXPECT_EQ(QFileInfo(fichier).lastModified(), avant);

    EcrireLancementSession(false, "/usr/bin/Bavardin");
    EXPECT_FALSE(QFile::exists(fichier));
    EXPECT_EQ(LireCleSysteme(Racine::CurrentUser, run, "Bavardin"), "");
    // Removing twice is fine.
    EcrireLancementSession(false, "/usr/bin/Bavardin");
}
