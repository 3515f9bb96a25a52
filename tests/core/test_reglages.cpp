#include "core/Erreurs.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using reglages::Type;

// The catalogue as the preferences' documentation lists it: every value of section Initial
// with its type (a decimal number kept as text is a string), and the lists of their own keys.
// Absent values read as empty, 0 or false.
const std::tuple<const char*, const char*, Type> kAttendus[] = {
    {"Initial", "SurnomUtilisateur", Type::Chaine},
    {"Initial", "ChoixPersonnage", Type::Chaine},
    {"Initial", "UtiliserPersonnage", Type::Booleen},
    {"Initial", "Langage", Type::Chaine},
    {"Initial", "LancementAutomatique", Type::Booleen},
    {"Initial", "CheckBox_MAJ", Type::Booleen},
    {"Initial", "Edit_RepertoireMAJ", Type::Chaine},
    {"Initial", "MiseAJourRefusee", Type::Chaine},
    {"Initial", "PremierDemarrage", Type::Chaine},
    {"Initial", "Chef", Type::Chaine},
    {"Initial", "Administrateur_systeme", Type::Booleen},
    {"Initial", "UtiliserImages", Type::Booleen},
    {"Initial", "UtiliserIconePerso", Type::Booleen},
    {"Initial", "DessinMessage", Type::Chaine},
    {"Initial", "DessinMessageriePop", Type::Chaine},
    {"Initial", "DessinRendezVous", Type::Chaine},
    {"Initial", "DessinRepondeur", Type::Chaine},
    {"Initial", "DessinEnvoiEnCours", Type::Chaine},
    {"Initial", "CheminDessin", Type::Chaine},
    {"Initial", "UtiliserSon", Type::Booleen},
    {"Initial", "SonMessage", Type::Chaine},
    {"Initial", "SonPOP", Type::Chaine},
    {"Initial", "SonRV", Type::Chaine},
    {"Initial", "CheminSons", Type::Chaine},
    {"Initial", "ImageTransparent", Type::Booleen},
    {"Initial", "ImageTauxTransparent", Type::Entier},
    {"Initial", "ImageLeftChat", Type::Entier},
    {"Initial", "ImageTopChat", Type::Entier},
    {"Initial", "ImageLeftRV", Type::Entier},
    {"Initial", "ImageTopRV", Type::Entier},
    {"Initial", "ImageLeftPOP", Type::Entier},
    {"Initial", "ImageTopPOP", Type::Entier},
    {"Initial", "ConserverMessagesChat", Type::Booleen},
    {"Initial", "RecopierContenuMessage", Type::Booleen},
    {"Initial", "SplitterChat_Ecartement", Type::Entier},
    {"Initial", "RepondeurActif", Type::Booleen},
    {"Initial", "Edit_NomServeur", Type::Chaine},
    {"Initial", "Edit_PortServeur", Type::Chaine},
    {"Initial", "Edit_NomUtilisateur", Type::Chaine},
    {"Initial", "Edit_PasseUtilisateur", Type::Chaine},
    {"Initial", "Edit_LibelleCompte", Type::Chaine},
    {"Initial", "Edit_MessagerieTemps", Type::Chaine},
    {"Initial", "CheckBox_FrequenceVerification", Type::Booleen},
    {"Initial", "Edit_ProgrammeMessagerie", Type::Chaine},
    {"Initial", "CheckBox_LancerMessagerieVerificationGlobale", Type::Booleen},
    {"Initial", "CheckBox_VoirContenuDuMessage", Type::Booleen},
    {"Initial", "UtiliserAnnuairePublic", Type::Booleen},
    {"Initial", "FichierTelephonePrive", Type::Chaine},
    {"Initial", "FichierTelephonePublic", Type::Chaine},
    {"Initial", "CheminTelephonePRIVE", Type::Chaine},
    {"Initial", "CheminTelephonePUBLIC", Type::Chaine},
    {"Initial", "PostIt_LancerDemarrage", Type::Booleen},
    {"Initial", "Postit_Chemin", Type::Chaine},
    {"Initial", "PostItTransparent", Type::Booleen},
    {"Initial", "PostItTauxTransparent", Type::Entier},
    {"Initial", "HorlogeTransparent", Type::Booleen},
    {"Initial", "HorlogeTauxTransparent", Type::Entier},
    {"Initial", "HorlogeAfficherLaDate", Type::Booleen},
    {"Initial", "HorlogeAfficherLesSecondes", Type::Booleen},
    {"Initial", "HorlogeVisibleAuLancement", Type::Booleen},
    {"Initial", "FontDialogHorlog_Nomlabel_Horloge", Type::Chaine},
    {"Initial", "FontDialogHorlog_Taillelabel_Horloge", Type::Entier},
    {"Initial", "FontDialogHorlog_Couleurlabel_Horloge", Type::Entier},
    {"Initial", "FontDialogHorlog_fsBoldlabel_Horloge", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsItaliclabel_Horloge", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsUnderlinelabel_Horloge", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsStrikeOutlabel_Horloge", Type::Booleen},
    {"Initial", "FontDialogHorlog_NomLabel_Date", Type::Chaine},
    {"Initial", "FontDialogHorlog_TailleLabel_Date", Type::Entier},
    {"Initial", "FontDialogHorlog_CouleurLabel_Date", Type::Entier},
    {"Initial", "FontDialogHorlog_fsBoldLabel_Date", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsItalicLabel_Date", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsUnderlineLabel_Date", Type::Booleen},
    {"Initial", "FontDialogHorlog_fsStrikeOutLabel_Date", Type::Booleen},
    {"Initial", "FontDialogHorlog_CouleurFondPanel_Horloge", Type::Entier},
    {"Initial", "FontDialogHorlog_CouleurFondPanel_Date", Type::Entier},
    {"Initial", "Repertoire_IMPORT_EXPORT", Type::Chaine},
    {"Initial", "RepertoireInformationsSysteme", Type::Chaine},
    {"Initial", "OpenDialog_RendezVous", Type::Chaine},
    {"Initial", "OpenDialog_RendezVousEXE", Type::Chaine},
    {"PostIt", "Liste", Type::Liste},
    {"PostIt", "Actifs", Type::Liste},
    {"Email", "Hote", Type::Liste},
    {"Email", "Port", Type::Liste},
    {"Email", "Identifiant", Type::Liste},
    {"Email", "Password", Type::Liste},
    {"Email", "Libelle", Type::Liste},
};

const char* defautAttendu(Type t) {
    switch (t) {
    case Type::Chaine:
        return "";
    case Type::Entier:
        return "0";
    case Type::Booleen:
        return "false";
    case Type::Liste:
        return nullptr;
    }
    return nullptr;
}

struct ReglagesTest : ::testing::Test {
    void SetUp() override { Contexte().SupprimerSection(""); }
};

} // namespace

TEST_F(ReglagesTest, TheCatalogueHoldsEverySettingOnceWithItsTypeAndDefault) {
    const auto catalogue = reglages::Catalogue();
    ASSERT_EQ(catalogue.size(), std::size(kAttendus));
    QSet<QString> vus;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const auto& [section, nom, type] = kAttendus[i];
        const reglages::Definition& d = catalogue[i];
        EXPECT_STREQ(d.section, section) << nom;
        EXPECT_STREQ(d.nom, nom);
        EXPECT_EQ(d.type, type) << nom;
        if (defautAttendu(type))
            EXPECT_STREQ(d.defaut, defautAttendu(type)) << nom;
        else
            EXPECT_EQ(d.defaut, nullptr) << nom;
        const QString cle = QString("%1\\%2").arg(d.section, d.nom).toLower();
        EXPECT_FALSE(vus.contains(cle)) << nom;
        vus.insert(cle);
    }
}

TEST_F(ReglagesTest, EachKindReadsItsDefaultWhenAbsentAndWhatWasWrittenAfter) {
    EXPECT_EQ(reglages::SurnomUtilisateur.lire(), "");
    EXPECT_EQ(reglages::ImageTauxTransparent.lire(), 0);
    EXPECT_FALSE(reglages::RepondeurActif.lire());
    EXPECT_TRUE(reglages::EmailLibelle.lire().isEmpty());

    reglages::SurnomUtilisateur.ecrire("Léa");
    reglages::ImageTauxTransparent.ecrire(-7);
    reglages::RepondeurActif.ecrire(true);
    reglages::EmailLibelle.ecrire({"Maison", "Bureau"});
    // The store's own operations see the very same values, under the same names.
    EXPECT_EQ(Contexte().LireChaineInitiale("SurnomUtilisateur"), "Léa");
    EXPECT_EQ(Contexte().LireEntierInitial("ImageTauxTransparent"), -7);
    EXPECT_EQ(Contexte().LireEntierInitial("RepondeurActif"), 1);
    QStringList libelles;
    ASSERT_TRUE(Contexte().LireListe(libelles, "Email", "Libelle"));
    EXPECT_EQ(libelles, (QStringList{"Maison", "Bureau"}));

    // A flag is any value but 0; a value of the wrong type is an error, as in the store.
    Contexte().EcrireEntierInitial("RepondeurActif", 42);
    EXPECT_TRUE(reglages::RepondeurActif.lire());
    Contexte().EcrireChaineInitiale("UtiliserSon", "oui");
    EXPECT_THROW(reglages::UtiliserSon.lire(), ERegistre);
    Contexte().EcrireEntierInitial("Chef", 3);
    EXPECT_THROW(reglages::Chef.lire(), ERegistre);
}

TEST_F(ReglagesTest, AnAccountOfListsOfUnequalLengthReadsItsMissingItemsAsEmpty) {
    using namespace reglages;
    EmailHote.ecrire({"pop.a.fr", "pop.b.fr"});
    EmailPort.ecrire({"110"});
    EmailIdentifiant.ecrire({"lea", "bruno"});
    EmailPassword.ecrire({});
    EmailLibelle.ecrire({"Maison", "Bureau", "Trop"});
    ChoisirCompte(1);
    EXPECT_EQ(Edit_NomServeur.lire(), "pop.b.fr");
    EXPECT_EQ(Edit_PortServeur.lire(), "");
    EXPECT_EQ(Edit_NomUtilisateur.lire(), "bruno");
    EXPECT_EQ(Edit_PasseUtilisateur.lire(), "");
    EXPECT_EQ(Edit_LibelleCompte.lire(), "Bureau");
    const CompteMessagerie c = LireCompte(2);
    EXPECT_EQ(c.libelle, "Trop");
    EXPECT_TRUE(c.hote.isEmpty() && c.port.isEmpty() && c.identifiant.isEmpty() && c.motDePasse.isEmpty());
    EXPECT_TRUE(LireCompte(-1).libelle.isEmpty());
}
