// What the preferences dialog edits, without its widgets: the values it loads, the mail account
// list, the post-it list, the cleaning of the entered texts, and the steps of its OK.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The mail interval as a whole number of minutes from 1 to 500; a text that is no number gives 1.
int MinutesMessagerie(const QString& texte);
// The port text to store: empty gives "110"; nothing when it is not a port number 1-65535.
std::optional<QString> PortMessagerie(const QString& texte);
// The icon choice as an index into the main window's pictures (3 or more, below nombre); nothing
// when the text names no offered picture.
std::optional<int> IndexPersonnage(const QString& choix, int nombre);

// One mail account as the dialog's boxes show it (the password in clear).
struct ChampsCompte {
    QString hote, port = QStringLiteral("110"), identifiant, motDePasse, libelle;
    bool operator==(const ChampsCompte&) const = default;
};

// The mail account list while the dialog is open: five parallel lists (the passwords scrambled),
// and the current account's five fields (the password in clear). Nothing is stored before
// Sauver().
class TComptesEmail final {
public:
    // The current account from section Initial, the lists from their keys. Returns the entry
    // to select (the one holding the current label), or nothing.
    std::optional<qsizetype> Charger();
    qsizetype nombre() const { return m_libelles.size(); }
    const QStringList& libelles() const { return m_libelles; }
    // The boxes' texts for entry i.
    ChampsCompte Entree(qsizetype i) const;
    const ChampsCompte& Courant() const { return m_courant; }

    // Each returns the entry that should be selected afterwards (nothing: no change).
    std::optional<qsizetype> Ajouter(const ChampsCompte& boites);
    std::optional<qsizetype> Supprimer(std::optional<qsizetype> selection);
    std::optional<qsizetype> Modifier(std::optional<qsizetype> selection, const ChampsCompte& boites);
    void ParDefaut(std::optional<qsizetype> selection);

    // The current account to section Initial (password scrambled), then the five lists.
    void Sauver() const;

private:
    QStringList m_hotes, m_ports, m_identifiants, m_passes, m_libelles;
    ChampsCompte m_courant{{}, {}, {}, {}, {}};
};

// One entry of the post-it list: its name, ticked when the post-it opens.
struct EntreePostIt {
    QString nom;
    bool actif = true;
    bool operator==(const EntreePostIt&) const = default;
};

// A name is added unless it is blank or another entry bears it, whatever the case.
bool PeutAjouterPostIt(const QList<EntreePostIt>& liste, const QString& nom);

// Every value the dialog shows and stores, besides the mail accounts.
struct ValeursPreferences {
    // Configuration
    bool lancementAutomatique = false, utiliserImages = false, utiliserIconePerso = false;
    bool miseAJour = false;
    QString repertoireMiseAJour;
    bool conserverChat = false;
    QString telephonePrive, telephonePublic;
    bool annuairePublic = false;
    // Icon and language
    QString surnom;
    bool utiliserPersonnage = false;
    QString iconeChoisie; // ChoixPersonnage as text
    QString langage;
    // Sounds and pictures
    QString dessinMessage, dessinPop, dessinRendezVous, dessinRepondeur;
    bool utiliserSon = false;
    QString sonMessage, sonPop, sonRendezVous;
    // Mail
    bool verificationPeriodique = false;
    QString minutes = QStringLiteral("1");
    QString programmeMessagerie;
    bool lancerMessagerieGlobale = false;
    // Post-its
    bool postItAuDemarrage = false;
    QString cheminPostIt;
    QList<EntreePostIt> postIts;
    // Translucency (1-250)
    bool postItTransparent = false, horlogeTransparent = false, imageTransparent = false;
    int tauxPostIt = 250, tauxHorloge = 250, tauxImage = 250;
};

// Reads every value in the dialog's order; missing ones give the dialog's defaults.
ValeursPreferences ChargerPreferences();

// What OK asks of the running program.
class IEffetsPreferences {
public:
    virtual ~IEffetsPreferences() = default;
    // The periodic mail check: on or off, and its interval.
    virtual void reglerMessagerie(bool actif, int minutes) = 0;
    // The people entries of the tray menu are rebuilt and the icon announced ("ICONE").
    virtual void annoncerIcone() = 0;
    // The language in force, for every open window and the tray menu.
    virtual void choisirLangage(const QString& nom) = 0;
    // The start with the logon, written or removed.
    virtual void lancementAutomatique(bool actif) = 0;
    // Called before the language changes: the dialog leaves the screen.
    virtual void cacher() {}
};

// OK: stores everything in order and brings the program in line. A step that fails is reported
// through echec (its French message) and the later steps still run.
void EnregistrerPreferences(const ValeursPreferences& v, const TComptesEmail& comptes,
                            IEffetsPreferences& effets, const std::function<void(const QString&)>& echec);
