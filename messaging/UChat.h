// The messaging window, which lives for the whole run: it owns the presence endpoint and the
// connected-machine table, the message transport, the received-message store with its tree and
// viewer, and the two composers (one addressee, or several). It hands the tray menu's people
// section to the main window as data.
#pragma once

#include "messaging/PointUDP.h"
#include "messaging/Presence.h"
#include "messaging/StockMessages.h"
#include "messaging/Trame.h"
#include "messaging/Transport.h"
#include "shell/base/UFormBavardin.h"

#include <QList>
#include <QSet>
#include <memory>

class IPrincipale;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPrinter;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TBarreFormat;
class TRichEditWithLinks;

// The endpoints the window works with: the program's own ports, or a test's loopback.
struct ReseauChat {
    std::unique_ptr<TPointUDP> presence;
    std::unique_ptr<TServeurMessages> messages;
    quint16 portEnvoi = TServeurMessages::kPort;
};

class TForm_chat final : public TForm_Bavardin, private IHotePresence {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_chat)

public:
    TForm_chat(IPrincipale& principale, ReseauChat reseau, QWidget* parent = nullptr);
    ~TForm_chat() override;

    TPresence& presence() { return *m_presence; }
    const TPresence& presence() const { return *m_presence; }
    TPointUDP& pointUDP() { return *m_udp; }
    TServeurMessages& serveurMessages() { return *m_serveur; }

    void DiffuserOrdre(const QString& ordre) { m_presence->DiffuserOrdre(ordre); }
    // Sorts the table, fills the recipient list and hands the people section to the main window.
    void ConstruireMenuConnectes();
    void RetirerMenuConnectes();
    void FermerMessagerie(bool conserver);
    bool fermetureEnCours() const { return m_fermeture; }

    // The transport: one frame to one machine; failures are shown to the user.
    void EnvoyerTexte(const QString& machine, const QString& texte);
    void RepondreAutomatiquement(const QString& surnom, const QString& machine);
    // Loads the tree from its files (at creation).
    void ChargerArbre();
    // Files one received message under the next number.
    void AjouterMessageRecu(bool accuse, bool multiple, const QString& corps, const QString& surnom,
                            const QString& machine, const QString& destinataires);

    // The tray menu's machine entry: the composer opens addressed to that machine.
    void AdresserA(int indexMachine);
    // "Chat : Lire les messages" and the message notification.
    void AfficherMessagesRecus();
    // "Envoi multiple...".
    void AfficherEnvoiMultiple();
    void EnvoyerMessage();
    void EnvoyerMultiple();

    QTreeWidget* TreeView_MessageRecu() const { return m_arbre; }
    // Drawn bold: received since the window was last closed.
    bool estNouveau(const QTreeWidgetItem* noeud) const;
    TRichEditWithLinks* RichEdit_MessageRecu() const { return m_visu; }
    TRichEditWithLinks* RichEdit_ContenuMessage() const { return m_composeur; }
    TRichEditWithLinks* RichEdit_contenuMessageMultiple() const { return m_composeurMultiple; }
    QListWidget* ListView_ListeNom() const { return m_listeNom; }
    int CompteurMessages() const { return m_compteur; }
    QString SurnomDestinataire() const { return m_surnomDestinataire; }
    QString MachineDestinataire() const { return m_machineDestinataire; }
    // Made at its first use: the print system costs memory for the whole run otherwise.
    QPrinter& imprimante();

signals:
    // The people section of the tray menu, in menu order, and its removal.
    void menuConnectes(const QList<EntreeConnecte>& entrees);
    void menuConnectesRetire();
    // A forum datagram, while the forum is open: the main window hands it to the forum window.
    void forumRecu(const ChampsDatagramme& champs);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // What the presence logic asks of the window.
    void laisserPasserEvenements() override;
    bool servicesActifs() const override;
    void viderCachesMessages() override;
    void ordreMiseAJour() override;
    void ordreQuitter() override;
    bool forumOuvert() const override;
    void versForum(const ChampsDatagramme& champs) override;
    void connectesModifies() override;
    void construireMenuConnectes() override { ConstruireMenuConnectes(); }
    void retirerMenuConnectes() override { RetirerMenuConnectes(); }
    void attendre(int millisecondes) override;

    void construirePageRecus(QWidget* page);
    void construirePageMessage(QWidget* page);
    void construirePageMultiple(QWidget* page);
    void raccourciEnvoi(TRichEditWithLinks& composeur, void (TForm_chat::*envoi)());
    void ouvrirPoints();

    // The transport's side.
    void ServerSocketClientRead(const QByteArray& octets, const QString& source);
    // The store's side.
    void sauverArbre();
    QTreeWidgetItem* ajouterNoeud(QTreeWidgetItem* parent, const QString& libelle, int numero, int image);
    QList<QTreeWidgetItem*> noeudsEnOrdre() const;
    void TreeView_MessageRecuChange();
    void Repondre();
    void RepondreMultiple();
    void Recopier(TRichEditWithLinks& composeur);
    void Effacer();
    void Imprimer();
    void placerBoutonsReponse();
    void oublierNouveaux();
    // What closing the window does, also when it was already hidden by a send.
    void apresFermeture();

    // The composers' side.
    void ouvrirLien(const QString& texte);
    void viderComposeurs();
    void fermerFenetre();
    Expediteur moi() const;
    int iconePropre() const;
    // Writes the message file (whole, atomically), or reports why it could not.
    bool ecrireMessage(int numero, const QByteArray& contenu);

    void arreterPointUDP();
    void arreterServeur();

    IPrincipale& m_principale;
    std::unique_ptr<TPointUDP> m_udp;
    std::unique_ptr<TServeurMessages> m_serveur;
    TEnvoiMessage m_envoi;
    std::unique_ptr<TPresence> m_presence;
    QString m_dossier;
    bool m_fermeture = false;

    QTabWidget* m_pages = nullptr;
    QWidget* m_pageRecus = nullptr;
    QWidget* m_pageMessage = nullptr;
    QWidget* m_pageMultiple = nullptr;
    QSplitter* m_separateur = nullptr;
    QTreeWidget* m_arbre = nullptr;
    TRichEditWithLinks* m_visu = nullptr;
    QPushButton* m_repondre = nullptr;
    QPushButton* m_repondreMultiple = nullptr;
    QPushButton* m_effacer = nullptr;
    QCheckBox* m_recopier = nullptr;
    QLineEdit* m_nomDestinataire = nullptr;
    TRichEditWithLinks* m_composeur = nullptr;
    TRichEditWithLinks* m_composeurMultiple = nullptr;
    TBarreFormat* m_barre = nullptr;
    TBarreFormat* m_barreMultiple = nullptr;
    QCheckBox* m_accuse = nullptr;
    QCheckBox* m_accuseMultiple = nullptr;
    QListWidget* m_listeNom = nullptr;
    std::unique_ptr<QPrinter> m_imprimante;

    // The store's state.
    int m_compteur = 0;
    QSet<const QTreeWidgetItem*> m_accusesEnAttente;
    QList<const QTreeWidgetItem*> m_multiples;
    QStringList m_destinatairesMultiples;
    QTreeWidgetItem* m_repondu = nullptr; // NoeudRepondu
    QString m_surnomReponse;
    QString m_machineReponse;
    // The composer's addressee.
    QString m_surnomDestinataire;
    QString m_machineDestinataire;
};
