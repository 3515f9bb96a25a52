// The catalogue of the settings: one typed constant per value the program keeps under its
// application key, with its section, its name and what it reads as when absent. Code names a
// setting through its constant (reglages::RepondeurActif.lire()), never through a raw string.
#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace reglages {

enum class Type { Chaine, Entier, Booleen, Liste };

// One row of the catalogue, for code that walks every setting (preferences, data export).
struct Definition {
    const char* section;
    const char* nom;
    Type type;
    const char* defaut; // the value when absent, as text: "", "0" or "false"; none for lists
};

inline constexpr char kInitial[] = "Initial";

// Section Initial through Contexte(); a value of the wrong type raises ERegistre.
QString lireChaine(const char* nom);
void ecrireChaine(const char* nom, const QString& valeur);
qint32 lireEntier(const char* nom);
void ecrireEntier(const char* nom, qint32 valeur);

// A value of section Initial. Strings read as empty when absent, integers as 0; flags are kept
// as a dword 1/0 and any value but 0 reads as true.
template <class T, Type K> class Valeur final {
public:
    constexpr explicit Valeur(const char* nom) : m_nom(nom) {}
    T lire() const {
        if constexpr (K == Type::Chaine)
            return lireChaine(m_nom);
        else if constexpr (K == Type::Entier)
            return lireEntier(m_nom);
        else
            return lireEntier(m_nom) != 0;
    }
    void ecrire(const T& valeur) const {
        if constexpr (K == Type::Chaine)
            ecrireChaine(m_nom, valeur);
        else if constexpr (K == Type::Entier)
            ecrireEntier(m_nom, valeur);
        else
            ecrireEntier(m_nom, valeur ? 1 : 0);
    }
    QString nom() const { return QLatin1String(m_nom); }
    constexpr Definition definition() const {
        return {kInitial, m_nom, K, K == Type::Chaine ? "" : K == Type::Entier ? "0" : "false"};
    }

private:
    const char* m_nom;
};

using Chaine = Valeur<QString, Type::Chaine>;
using Entier = Valeur<qint32, Type::Entier>;
using Booleen = Valeur<bool, Type::Booleen>;

// A list kept as numbered values "0", "1", ... under its own key.
class Liste final {
public:
    constexpr Liste(const char* section, const char* champ) : m_section(section), m_champ(champ) {}
    // Empty when the key is missing.
    QStringList lire() const;
    // Replaces the key whole.
    void ecrire(const QStringList& valeurs) const;
    constexpr Definition definition() const { return {m_section, m_champ, Type::Liste, nullptr}; }

private:
    const char* m_section;
    const char* m_champ;
};

// Section Initial, in the order of the preferences' catalogue.
#define BAVARDIN_REGLAGES(X)                                                                                 \
    X(Chaine, SurnomUtilisateur)                                                                             \
    X(Chaine, ChoixPersonnage)                                                                               \
    X(Booleen, UtiliserPersonnage)                                                                           \
    X(Chaine, Langage)                                                                                       \
    X(Booleen, LancementAutomatique)                                                                         \
    X(Booleen, CheckBox_MAJ)                                                                                 \
    X(Chaine, Edit_RepertoireMAJ)                                                                            \
    X(Chaine, MiseAJourRefusee)                                                                              \
    X(Chaine, PremierDemarrage)                                                                              \
    X(Chaine, Chef)                                                                                          \
    X(Booleen, Administrateur_systeme)                                                                       \
    X(Booleen, UtiliserImages)                                                                               \
    X(Booleen, UtiliserIconePerso)                                                                           \
    X(Chaine, DessinMessage)                                                                                 \
    X(Chaine, DessinMessageriePop)                                                                           \
    X(Chaine, DessinRendezVous)                                                                              \
    X(Chaine, DessinRepondeur)                                                                               \
    X(Chaine, DessinEnvoiEnCours)                                                                            \
    X(Chaine, CheminDessin)                                                                                  \
    X(Booleen, UtiliserSon)                                                                                  \
    X(Chaine, SonMessage)                                                                                    \
    X(Chaine, SonPOP)                                                                                        \
    X(Chaine, SonRV)                                                                                         \
    X(Chaine, CheminSons)                                                                                    \
    X(Booleen, ImageTransparent)                                                                             \
    X(Entier, ImageTauxTransparent)                                                                          \
    X(Entier, ImageLeftChat)                                                                                 \
    X(Entier, ImageTopChat)                                                                                  \
    X(Entier, ImageLeftRV)                                                                                   \
    X(Entier, ImageTopRV)                                                                                    \
    X(Entier, ImageLeftPOP)                                                                                  \
    X(Entier, ImageTopPOP)                                                                                   \
    X(Booleen, ConserverMessagesChat)                                                                        \
    X(Booleen, RecopierContenuMessage)                                                                       \
    X(Entier, SplitterChat_Ecartement)                                                                       \
    X(Booleen, RepondeurActif)                                                                               \
    X(Chaine, Edit_NomServeur)                                                                               \
    X(Chaine, Edit_PortServeur)                                                                              \
    X(Chaine, Edit_NomUtilisateur)                                                                           \
    X(Chaine, Edit_PasseUtilisateur)                                                                         \
    X(Chaine, Edit_LibelleCompte)                                                                            \
    X(Chaine, Edit_MessagerieTemps)                                                                          \
    X(Booleen, CheckBox_FrequenceVerification)                                                               \
    X(Chaine, Edit_ProgrammeMessagerie)                                                                      \
    X(Booleen, CheckBox_LancerMessagerieVerificationGlobale)                                                 \
    X(Booleen, CheckBox_VoirContenuDuMessage)                                                                \
    X(Booleen, UtiliserAnnuairePublic)                                                                       \
    X(Chaine, FichierTelephonePrive)                                                                         \
    X(Chaine, FichierTelephonePublic)                                                                        \
    X(Chaine, CheminTelephonePRIVE)                                                                          \
    X(Chaine, CheminTelephonePUBLIC)                                                                         \
    X(Booleen, PostIt_LancerDemarrage)                                                                       \
    X(Chaine, Postit_Chemin)                                                                                 \
    X(Booleen, PostItTransparent)                                                                            \
    X(Entier, PostItTauxTransparent)                                                                         \
    X(Booleen, HorlogeTransparent)                                                                           \
    X(Entier, HorlogeTauxTransparent)                                                                        \
    X(Booleen, HorlogeAfficherLaDate)                                                                        \
    X(Booleen, HorlogeAfficherLesSecondes)                                                                   \
    X(Booleen, HorlogeVisibleAuLancement)                                                                    \
    X(Chaine, FontDialogHorlog_Nomlabel_Horloge)                                                             \
    X(Entier, FontDialogHorlog_Taillelabel_Horloge)                                                          \
    X(Entier, FontDialogHorlog_Couleurlabel_Horloge)                                                         \
    X(Booleen, FontDialogHorlog_fsBoldlabel_Horloge)                                                         \
    X(Booleen, FontDialogHorlog_fsItaliclabel_Horloge)                                                       \
    X(Booleen, FontDialogHorlog_fsUnderlinelabel_Horloge)                                                    \
    X(Booleen, FontDialogHorlog_fsStrikeOutlabel_Horloge)                                                    \
    X(Chaine, FontDialogHorlog_NomLabel_Date)                                                                \
    X(Entier, FontDialogHorlog_TailleLabel_Date)                                                             \
    X(Entier, FontDialogHorlog_CouleurLabel_Date)                                                            \
    X(Booleen, FontDialogHorlog_fsBoldLabel_Date)                                                            \
    X(Booleen, FontDialogHorlog_fsItalicLabel_Date)                                                          \
    X(Booleen, FontDialogHorlog_fsUnderlineLabel_Date)                                                       \
    X(Booleen, FontDialogHorlog_fsStrikeOutLabel_Date)                                                       \
    X(Entier, FontDialogHorlog_CouleurFondPanel_Horloge)                                                     \
    X(Entier, FontDialogHorlog_CouleurFondPanel_Date)                                                        \
    X(Chaine, Repertoire_IMPORT_EXPORT)                                                                      \
    X(Chaine, RepertoireInformationsSysteme)                                                                 \
    X(Chaine, OpenDialog_RendezVous)                                                                         \
    X(Chaine, OpenDialog_RendezVousEXE)

// Lists under keys of their own.
#define BAVARDIN_LISTES(X)                                                                                   \
    X(PostItListe, "PostIt", "Liste")                                                                        \
    X(PostItActifs, "PostIt", "Actifs")                                                                      \
    X(EmailHote, "Email", "Hote")                                                                            \
    X(EmailPort, "Email", "Port")                                                                            \
    X(EmailIdentifiant, "Email", "Identifiant")                                                              \
    X(EmailPassword, "Email", "Password")                                                                    \
    X(EmailLibelle, "Email", "Libelle")

#define BAVARDIN_DECLARER_REGLAGE(type, nom) inline constexpr type nom{#nom};
BAVARDIN_REGLAGES(BAVARDIN_DECLARER_REGLAGE)
#undef BAVARDIN_DECLARER_REGLAGE

#define BAVARDIN_DECLARER_LISTE(nom, section, champ) inline constexpr Liste nom{section, champ};
BAVARDIN_LISTES(BAVARDIN_DECLARER_LISTE)
#undef BAVARDIN_DECLARER_LISTE

// Every setting and list above, in that order.
std::span<const Definition> Catalogue();

// One mail account as its five parallel lists keep it (the password still scrambled).
struct CompteMessagerie {
    QString hote, port, identifiant, motDePasse, libelle;
};
// Entry i of each account list; a list shorter than the others reads as empty there.
CompteMessagerie LireCompte(qsizetype i);
// Makes account i the current one (Edit_NomServeur ... Edit_LibelleCompte).
void ChoisirCompte(qsizetype i);

} // namespace reglages
