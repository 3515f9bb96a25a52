// The hidden main window: it owns the tray icon and the tray menu (built from one command table,
// with the sections rebuilt when it opens), the bookkeeping of open windows, the posted messages
// from other windows, and the three ways the program stops.
#pragma once

#include "mail/UMessageriePop.h"
#include "messaging/Presence.h"
#include "messaging/UForum.h"
#include "preferences/UPreferences.h"
#include "shell/base/Bureau.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/Notifications.h"
#include "shell/base/UFormBavardin.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TMenuBarre;
class ILanceurProgrammes;
class TForm_chat;
class IAlimentation;
class TForm_PostIt;
class TForm_RendezVous;
class TReveilSysteme;
class TForm_Telephone;
struct ReseauChat;
class TSectionMenu;
class TZoneNotification;

// The windows whose single instance the main window tracks.
enum class FenetreUnique { Horloge, Forum, Preferences, Telephone, Apropos, Calendrier };

class TForm_Principale final : public TForm_Bavardin,
                               public IPrincipale,
                               public IProprietaireAlertes,
                               public IHotePreferences {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Principale)

public:
    // bureau: the desktop's "open" (documents, the updater); the real one when none is given.
    explicit TForm_Principale(std::unique_ptr<IBureau> bureau = {}, QWidget* parent = nullptr);
    ~TForm_Principale() override;

    // Start-up: the start-time check, the long-lived windows, the announcement on the network,
    // then the end of the start once the services exist.
    // False when the start handed over to the updater: the process then ends with code 1.
    bool ControleDemarrage();
    void CreerFenetres(ReseauChat reseau);
    void AnnoncerDemarrage();
    void FinDemarrage();
    TForm_chat* chat() const { return m_chat.get(); }
    TForm_Forum* forum() const { return m_forum; }

    QObject* cibleMessages() override { return this; }
    const QList<QPixmap>& personnages() const override { return m_personnages; }
    TNotifications& notifications() override { return *m_notifications; }
    IBureau& bureau() override { return *m_bureau; }
    void marquerConnectesModifies() override { ConnectesModifies = true; }
    bool forumOuvert() const override { return ouverte(FenetreUnique::Forum); }
    bool servicesActifs() const override { return !m_arret; }

    // Stops the network and timed services in order, letting pending events run in between.
    void ArreterServices(bool conserverMessages);
    // "Quitter" and the end of the logon (SIGTERM, SIGHUP, SIGINT): the orderly stop, then the
    // event loop ends.
    void Quitter();
    // The event loop is ending for another reason (the session's logout quits the application):
    // the same orderly stop, unless one already ran.
    void FinDeSession();
    // The network's quit order.
    void QuitterParOrdre();

    void ChangerIcone(int code) { m_notifications->ChangerIcone(code); }
    TNotifications& Notifications() const { return *m_notifications; }
    // "Mode répondeur": stores the new state, shows it on the tray icon and tells the network.
    void BasculerRepondeur();
    // "Othellbavardin...": each use opens a window of its own.
    void OuvrirOthello();
    // "Actualiser les connectés".
    void ActualiserConnectes();
    // "Vider les caches des messages": every machine, this one included, empties its store.
    void ViderCachesMessages();
    // "Forum : Ouvrir le forum": one forum window at a time.
    void OuvrirForum();
    // The error log: opened with the desktop's editor, or emptied after a question.
    void OuvrirAnomalies();
    void EffacerAnomalies();
    // All the settings to a REGEDIT4 file and back.
    void Exporter();
    void Importer();
    // "Mise à jour manuelle de l'application".
    void MiseAJourManuelle();
    // WM_ORDRE_MAJ: stops, keeping the received messages, and hands over to the updater.
    void OrdreMiseAJour();
    // The administrator's commands.
    void MessageAnonyme();
    void SauverCaptions();
    void VirerQuelquun();
    void ForcerMiseAJour();
    // The preferences dialog, one at a time, on one of its pages.
    void OuvrirPreferences(TForm_Preferences::Page page = TForm_Preferences::Divers);
    TForm_Preferences* preferences() const { return m_preferences; }
    // "Panneau de configuration...", "Nouveau compte de messagerie", "Nouveau Post-It...".
    void PanneauConfiguration() { OuvrirPreferences(TForm_Preferences::Divers); }
    void NouveauCompte() { OuvrirPreferences(TForm_Preferences::Pop); }
    void NouveauPostIt() { OuvrirPreferences(TForm_Preferences::PostIt); }
    // "Horloge...", "Calendrier...", "A Propos de...": one window of each at a time.
    void OuvrirHorloge();
    // "Evènements": the events window on its entry page.
    void AfficherSaisie();
    TForm_RendezVous* rendezVous() const { return m_rendezVous.get(); }
    // "Téléphone : Saisir et lister".
    void OuvrirTelephone();
    void OuvrirCalendrier();
    void OuvrirApropos();
    // The periodic mail check as the preferences left it.
    const QTimer& minuterieCourrier() const { return *m_minuterieCourrier; }
    TForm_MessageriePop* messageriePop() const { return m_messageriePop.get(); }
    // "Tous les comptes": each account checked in turn, the total announced, the current one back.
    void VerifierTousLesComptes();
    // "Chat : Lire les messages" and "Envoi multiple...".
    void LireMessages();
    void EnvoiMultiple();
    // Another start of the program in this logon asked for attention.
    void PremierPlan();
    // What the tray menu does each time it opens, before it shows.
    void AvantMenu();
    // What the user's double-click on the tray icon (or the single activation of a tray that
    // has no double-click) does.
    void ActivationTray(int raison);

    // The open post-its; each leaves the list when it is destroyed.
    QList<TForm_PostIt*> ListePostIt;
    // A post-it window of that name, shown, at the end of the list or at its front.
    TForm_PostIt* OuvrirPostIt(const QString& nom, bool devant = false);
    // The active post-its that are not open yet (at start and after the preferences close).
    void OuvrirPostItActifs();
    bool ConnectesModifies = false;

    bool ouverte(FenetreUnique f) const { return m_ouvertes[static_cast<int>(f)]; }
    void marquerOuverte(FenetreUnique f, bool ouverte) { m_ouvertes[static_cast<int>(f)] = ouverte; }

    QSystemTrayIcon* Tray() const { return m_tray; }
    TMenuBarre* BcBarPopupMenu() const { return m_menu; }
    QMenu* menuAdministrateur() const { return m_admin; }
    const QList<QPixmap>& ImageList_Popup() const { return m_personnages; }
    TZoneNotification& zoneNotification() const { return *m_zone; }
    // True once a stop has begun: later triggers do nothing.
    bool arretEnCours() const { return m_arret; }

protected:
    bool event(QEvent* e) override;

private:
    // One item of the tray menu: its object name (the language files' key), its French caption
    // (none for a separator), the submenu it sits in, and what it does. An item without a
    // handler is hidden; a submenu shows when one of its items does.
    struct Commande {
        const char* nom;
        const char* texte;
        const char* parent;
        void (TForm_Principale::*action)();
        bool sousMenu = false;
        bool cochable = false;
    };
    static std::span<const Commande> commandes();

    // The windows a notification opens (those still to come arrive with their subsystems).
    void AfficherMessagesRecus() override { LireMessages(); }
    void AfficherMessagerie() override;
    void AfficherPageRappel() override;
    void VerifierMessagerieCourante() override;

    // What the preferences' OK asks of the program.
    void suspendreMessagerie() override;
    void reglerMessagerie(bool actif, int minutes) override;
    void annoncerIcone() override;
    void choisirLangage(const QString& nom) override;
    void lancementAutomatique(bool actif) override;
    void cacher() override;
    // The captions that carry more than the language file's text.
    void captionsComposees();
    // The e-mail submenu: one item per account, "Tous les comptes", then the fixed items.
    void construireMenuCourrier();
    void verifierCompte(qsizetype i, qint64 total, qsizetype courant);

    void construireMenu();
    // An input box; the default when cancelled, nothing when the program began to stop meanwhile.
    std::optional<QString> demander(const QString& titre, const QString& invite, const QString& defaut);
    // A file box of the data commands; nothing when cancelled or when the program is stopping.
    std::optional<QString> choisirFichier(bool enregistrer, const char* cleTitre, const char* cleFiltre);
    // Starts BavardinMAJ from the program's own folder.
    void lancerMiseAJour();
    // The start-time check: true when it handed over to the updater.
    bool miseAJourAuDemarrage();
    void afficherConnectes(const QList<EntreeConnecte>& entrees);
    void afficherBienvenue();
    // The orderly stop shared by "Quitter" and the end of the logon; false when one already ran.
    bool arreterEnOrdre();
    void SauverPostItActifs();
    void construireMenuPostIt();
    void FermerTousPostIt();

    QSystemTrayIcon* m_tray = nullptr;
    TMenuBarre* m_menu = nullptr;
    QMenu* m_admin = nullptr;
    QAction* m_apropos = nullptr;
    QAction* m_repondeur = nullptr;
    std::unique_ptr<TSectionMenu> m_connectes;
    std::unique_ptr<TZoneNotification> m_zone;
    std::unique_ptr<IBureau> m_bureau;
    QList<QPixmap> m_personnages;
    // Before m_chat: the messaging window raises notifications until it is gone.
    std::unique_ptr<TNotifications> m_notifications;
    std::unique_ptr<TForm_chat> m_chat;
    // The events window acts through these; they outlive it.
    std::unique_ptr<IAlimentation> m_alimentation;
    TReveilSysteme* m_reveil = nullptr;
    std::unique_ptr<TForm_RendezVous> m_rendezVous;
    // Deletes itself when closed; the main window deletes what is left at its own end.
    QPointer<TForm_Forum> m_forum;
    QPointer<TForm_Preferences> m_preferences;
    QPointer<QWidget> m_horloge, m_calendrier, m_aide;
    QPointer<TForm_Telephone> m_telephone;
    std::unique_ptr<ILanceurProgrammes> m_lanceur;
    // Before the mailbox window: its timer is the mail check's pace.
    std::unique_ptr<TForm_MessageriePop> m_messageriePop;
    QTimer* m_minuterieCourrier = nullptr;
    std::unique_ptr<TSectionMenu> m_comptes;
    std::unique_ptr<TSectionMenu> m_postIts;
    QAction* m_nouveauPostIt = nullptr;
    bool m_ouvertes[6] = {};
    bool m_arret = false;
};
