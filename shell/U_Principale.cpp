#include "shell/U_Principale.h"

#include "accessories/Lanceur.h"
#include "accessories/PostIts.h"
#include "accessories/UApropos.h"
#include "accessories/UCalendrier.h"
#include "accessories/UHorloge.h"
#include "accessories/UPostIt.h"
#include "core/Reglages.h"
#include "core/ULangage.h"
#include "core/ULangageDefaut.h"
#include "directory/UTelephone.h"
#include "messaging/UChat.h"
#include "messaging/UForum.h"
#include "othello/UOthello.h"
#include "preferences/LancementSession.h"
#include "scheduler/ActionsSysteme.h"
#include "scheduler/URendezVous.h"
#include "shell/TypesFichiers.h"
#include "shell/ZoneNotification.h"
#include "shell/base/Boites.h"
#include "shell/base/Bureau.h"
#include "shell/base/MenuBarre.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/SectionMenu.h"
#include "shell/base/Son.h"
#include "shell/base/UUtils.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

// The message each single-instance window posts when it closes.
constexpr std::pair<MessagePoste, FenetreUnique> kFins[] = {
    {WM_FIN_HORLOGE, FenetreUnique::Horloge},         {WM_FIN_FORUM, FenetreUnique::Forum},
    {WM_FIN_PREFERENCES, FenetreUnique::Preferences}, {WM_FIN_TELEPHONE, FenetreUnique::Telephone},
    {WM_FIN_APROPOS, FenetreUnique::Apropos},         {WM_FIN_CALENDRIER, FenetreUnique::Calendrier},
};

QList<QPixmap> chargerPersonnages() {
    const QPixmap bande(QStringLiteral(":/bavardin/personnages.png"));
    QList<QPixmap> liste;
    liste.reserve(108);
    for (int i = 0; i < 108; ++i)
        liste << bande.copy(16 * i, 0, 16, 16);
    return liste;
}

// A submenu shows when one of its items has something to do.
bool contientVisible(const QMenu* menu) {
    for (const QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            return true;
    return false;
}

} // namespace

std::span<const TForm_Principale::Commande> TForm_Principale::commandes() {
    using P = TForm_Principale;
    // The fixed tray menu, top to bottom; the people section goes above "_N7".
    static constexpr Commande kCommandes[] = {
        {"_N7", nullptr, nullptr, nullptr},
        {"PopupMenu_EnvoiMultiple", "Envoi multiple...", nullptr, &P::EnvoiMultiple},
        {"_N8", nullptr, nullptr, nullptr},
        {"PopupMenu_Messagerie", "Chat : Lire les messages", nullptr, &P::LireMessages},
        {"PopupMenu_Forum", "Forum : Ouvrir le forum", nullptr, &P::OuvrirForum},
        {"PopupMenu_Courrier", "EMail", nullptr, nullptr, true},
        {"_N_Courrier", nullptr, "PopupMenu_Courrier", nullptr},
        {"_PopupMenu_NouveauCompte", "Nouveau compte de messagerie", "PopupMenu_Courrier", &P::NouveauCompte},
        {"PopupMenu_Telephone", "Téléphone : Saisir et lister", nullptr, &P::OuvrirTelephone},
        {"PopupMenu_postIt", "Post-It", nullptr, nullptr, true},
        {"_N_PostIt", nullptr, "PopupMenu_postIt", nullptr},
        {"_PopupMenu_NouveauPostIt", "Nouveau Post-It", "PopupMenu_postIt", &P::NouveauPostIt},
        {"PopupMenu_ProchaineEcheance", "Evènements", nullptr, &P::AfficherSaisie},
        {"_N9", nullptr, nullptr, nullptr},
        {"PopupMenu_Configuration", "Configuration", nullptr, nullptr, true},
        {"PopupMenu_Actualiserlesconnects", "Actualiser les connectés", "PopupMenu_Configuration",
         &P::ActualiserConnectes},
        {"_N2", nullptr, "PopupMenu_Configuration", nullptr},
        {"OuvrirleLogerror1", "Ouvrir le fichier des anomalies", "PopupMenu_Configuration",
         &P::OuvrirAnomalies},
        {"Effacerlesmessagesdesanomalies1", "Effacer les messages d'anomalies", "PopupMenu_Configuration",
         &P::EffacerAnomalies},
        {"_N5", nullptr, "PopupMenu_Configuration", nullptr},
        {"PopupMenu_Importer", "Importer les données d'Bavardin", "PopupMenu_Configuration", &P::Importer},
        {"PopupMenu_Exporter", "Exporter les données d'Bavardin", "PopupMenu_Configuration", &P::Exporter},
        {"N2", nullptr, "PopupMenu_Configuration", nullptr},
        {"Forcerlamisejourdelapplication1", "Mise à jour manuelle de l'application",
         "PopupMenu_Configuration", &P::MiseAJourManuelle},
        {"_N13", nullptr, "PopupMenu_Configuration", nullptr},
        {"PopupMenu_Panneaudeconfiguration", "Panneau de configuration...", "PopupMenu_Configuration",
         &P::PanneauConfiguration},
        {"PopupMenu_AProposde", "En plus...", nullptr, nullptr, true},
        {"PopupMenu_ModeRepondeur", "Mode répondeur", "PopupMenu_AProposde", &P::BasculerRepondeur, false,
         true},
        {"_N3", nullptr, "PopupMenu_AProposde", nullptr},
        {"Calendrier1", "Calendrier...", "PopupMenu_AProposde", &P::OuvrirCalendrier},
        {"Horloge1", "Horloge...", "PopupMenu_AProposde", &P::OuvrirHorloge},
        {"N1", nullptr, "PopupMenu_AProposde", nullptr},
        {"PopupMenu_JeuxOthello", "Othellbavardin...", "PopupMenu_AProposde", &P::OuvrirOthello},
        {"_PopupMenu_Apropos", "A Propos de...", "PopupMenu_AProposde", &P::OuvrirApropos},
        {"_PopupMenu_Administrateur", "Administrateur système", nullptr, nullptr, true},
        {"Envoyerunmessageanonyme1", "Envoyer un message anonyme", "_PopupMenu_Administrateur",
         &P::MessageAnonyme},
        {"N3", nullptr, "_PopupMenu_Administrateur", nullptr},
        {"_PopupMenu_sauver", "Sauver les captions", "_PopupMenu_Administrateur", &P::SauverCaptions},
        {"_PopupMenu_Virerquelquun", "Virer quelqu'un", "_PopupMenu_Administrateur", &P::VirerQuelquun},
        {"_Viderlescachesdesmessages1", "Vider les caches des messages", "_PopupMenu_Administrateur",
         &P::ViderCachesMessages},
        {"_N14", nullptr, "_PopupMenu_Administrateur", nullptr},
        {"_PopupMenu_ForcerMAJ", "Forcer la mise à jour globale", "_PopupMenu_Administrateur",
         &P::ForcerMiseAJour},
        {"_N6", nullptr, nullptr, nullptr},
        {"PopupMenu_Quitter", "Quitter", nullptr, &P::Quitter},
    };
    return kCommandes;
}

TForm_Principale::TForm_Principale(std::unique_ptr<IBureau> bureau, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_Principale"), parent),
      m_zone(std::make_unique<TZoneNotification>()),
      m_bureau(bureau ? std::move(bureau) : std::make_unique<TBureau>()) {
    setWindowTitle(QStringLiteral("Bavardin"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    m_personnages = chargerPersonnages();
    construireMenu();
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("Tray"));
    // 1. Base creation: translation.
    FormCreate();
    // 2. No send under way, no single-instance window open (members start cleared).
    // 4. Never shown: this window exists for its tray icon and its messages.
    setAttribute(Qt::WA_DontShowOnScreen);
    // 5. File types.
    SansInterruption([] { EnregistrerTypesFichiers(QCoreApplication::applicationFilePath()); });
    // 7. The tray icon, with the program's icon, no menu and no double-click action yet.
    m_tray->setIcon(QIcon(m_personnages.value(0)));
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qInfo("Bavardin : pas de zone de notification sur ce bureau, le programme continue sans icône.");
    m_tray->show();
    // 6. and 9. The notification queue, the composed picture and its window, the sound player.
    m_notifications = std::make_unique<TNotifications>(
        m_tray, m_personnages, *this, std::make_unique<TLecteurSon>(), std::make_unique<TBureau>());
    // 8. Captions with the version.
    captionsComposees();
    m_menu->definirCaptionBarre(QStringLiteral("Bavardin ") + VersionCourte());
    // The mailbox window, hidden until needed; its timer paces the mail check.
    m_messageriePop = std::make_unique<TForm_MessageriePop>(*this);
    m_minuterieCourrier = &m_messageriePop->Timer_MessageriePop();
    // 10. The administrator submenu only for administrators.
    const bool commandesAdmin = m_admin->menuAction()->isVisible();
    m_admin->menuAction()->setVisible(false);
    SansInterruption([&] {
        m_admin->menuAction()->setVisible(commandesAdmin && reglages::Administrateur_systeme.lire());
    });
    // The end of the logon quits the application: it stops in order like "Quitter".
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TForm_Principale::FinDeSession);
}

TForm_Principale::~TForm_Principale() {
    // The forum speaks through the messaging window's presence: it goes first.
    delete m_forum.data();
    delete m_preferences.data();
    // Deleted, not closed: the clock stores its place only when the user closes it, and the
    // about box waits a moment for its examination.
    delete m_telephone.data();
    delete m_horloge.data();
    delete m_calendrier.data();
    delete m_aide.data();
    // Post-its still open (a quit by network order) save their text and place now, while the
    // settings store is still there.
    const QList<TForm_PostIt*> restants = ListePostIt;
    qDeleteAll(restants);
}

void TForm_Principale::captionsComposees() {
    m_apropos->setText(TexteDe(objectName(), QStringLiteral("stApropos")) + VersionProgramme());
    m_nouveauPostIt->setText(TexteDe(objectName(), QStringLiteral("stNouveauPostIt")));
}

void TForm_Principale::OuvrirPreferences(TForm_Preferences::Page page) {
    if (ouverte(FenetreUnique::Preferences) || m_arret)
        return;
    FermerTousPostIt();
    marquerOuverte(FenetreUnique::Preferences, true);
    m_preferences = new TForm_Preferences(*this, *this, page);
    m_preferences->show();
}

void TForm_Principale::suspendreMessagerie() {
    m_minuterieCourrier->stop();
}

void TForm_Principale::reglerMessagerie(bool actif, int minutes) {
    m_minuterieCourrier->setInterval(minutes * 60000);
    if (QMenu* courrier = findChild<QMenu*>(QStringLiteral("PopupMenu_Courrier")))
        courrier->setTitle(actif ? QStringLiteral("EMail (%1 mn)").arg(minutes) : QStringLiteral("EMail"));
    // The mailbox window keeps the pace stopped while it is open; its close restarts it.
    if (actif && !m_messageriePop->isVisible())
        m_minuterieCourrier->start();
    else
        m_minuterieCourrier->stop();
}

void TForm_Principale::annoncerIcone() {
    if (!m_chat || m_arret)
        return;
    m_chat->ConstruireMenuConnectes();
    m_chat->DiffuserOrdre(QStringLiteral("ICONE"));
}

void TForm_Principale::choisirLangage(const QString& nom) {
    Traduction().ChoisirLangage(nom);
    captionsComposees();
}

void TForm_Principale::lancementAutomatique(bool actif) {
    EcrireLancementSession(actif, QCoreApplication::applicationFilePath());
}

void TForm_Principale::cacher() {
    if (m_preferences)
        m_preferences->hide();
}

void TForm_Principale::construireMenu() {
    m_menu = new TMenuBarre(this);
    m_menu->setObjectName(QStringLiteral("BcBarPopupMenu"));
    QList<QMenu*> sousMenus;
    for (const Commande& c : commandes()) {
        QMenu* cible = m_menu;
        if (c.parent)
            for (QMenu* m : std::as_const(sousMenus))
                if (m->objectName() == QLatin1String(c.parent))
                    cible = m;
        const QString nom = QLatin1String(c.nom);
        if (!c.texte) {
            cible->addSeparator()->setObjectName(nom);
            continue;
        }
        const QString texte = QString::fromUtf8(c.texte);
        if (c.sousMenu) {
            auto* sous = new QMenu(texte, m_menu);
            sous->setObjectName(nom);
            cible->addMenu(sous);
            sousMenus << sous;
            continue;
        }
        auto* a = new QAction(texte, this);
        a->setObjectName(nom);
        a->setCheckable(c.cochable);
        a->setVisible(c.action != nullptr);
        if (c.action)
            connect(a, &QAction::triggered, this, c.action);
        cible->addAction(a);
    }
    for (QMenu* m : std::as_const(sousMenus))
        m->menuAction()->setVisible(contientVisible(m));
    m_admin = findChild<QMenu*>(QStringLiteral("_PopupMenu_Administrateur"));
    m_apropos = findChild<QAction*>(QStringLiteral("_PopupMenu_Apropos"));
    m_repondeur = findChild<QAction*>(QStringLiteral("PopupMenu_ModeRepondeur"));
    m_nouveauPostIt = findChild<QAction*>(QStringLiteral("_PopupMenu_NouveauPostIt"));
    // The accounts go above the e-mail submenu's fixed items.
    if (auto* courrier = findChild<QMenu*>(QStringLiteral("PopupMenu_Courrier")))
        m_comptes = std::make_unique<TSectionMenu>(*courrier, courrier->actions().value(0));
    // The post-its go above their submenu's fixed items.
    if (auto* postIt = findChild<QMenu*>(QStringLiteral("PopupMenu_postIt")))
        m_postIts = std::make_unique<TSectionMenu>(*postIt, postIt->actions().value(0));
    // The people section sits above the first fixed item.
    m_connectes = std::make_unique<TSectionMenu>(*m_menu, m_menu->actions().value(0));
    connect(m_menu, &QMenu::aboutToShow, this, &TForm_Principale::AvantMenu);
}

void TForm_Principale::construireMenuCourrier() {
    m_comptes->vider();
    const QStringList libelles = reglages::EmailLibelle.lire();
    if (libelles.isEmpty())
        return;
    const QString courant = reglages::Edit_LibelleCompte.lire();
    auto* courrier = findChild<QMenu*>(QStringLiteral("PopupMenu_Courrier"));
    for (qsizetype i = 0; i < libelles.size(); ++i) {
        QAction* a = m_comptes->ajouter(libelles[i], {}, -1, [this, i] {
            if (m_arret)
                return;
            SansInterruption([i] { reglages::ChoisirCompte(i); });
            VerifierMessagerieCourante();
        });
        a->setData(int(i));
        if (libelles[i] == courant) {
            a->setCheckable(true);
            a->setChecked(true);
            const QString minutes = reglages::Edit_MessagerieTemps.lire();
            courrier->setTitle(courant.trimmed().isEmpty() ? QStringLiteral("EMail")
                               : reglages::CheckBox_FrequenceVerification.lire()
                                   ? QStringLiteral("EMail (%1) : %2 mn").arg(courant, minutes)
                                   : QStringLiteral("EMail (%1)").arg(courant));
        }
    }
    m_comptes->ajouter(QStringLiteral("Tous les comptes"), {}, -1, [this] { VerifierTousLesComptes(); });
}

void TForm_Principale::AfficherMessagerie() {
    if (!m_arret)
        m_messageriePop->AfficherMessagerie();
}

void TForm_Principale::VerifierMessagerieCourante() {
    if (!m_arret)
        m_messageriePop->Timer_MessageriePopTimer();
}

void TForm_Principale::VerifierTousLesComptes() {
    if (m_arret)
        return;
    const qsizetype courant = reglages::EmailLibelle.lire().indexOf(reglages::Edit_LibelleCompte.lire());
    m_minuterieCourrier->start();
    verifierCompte(0, 0, courant);
}

void TForm_Principale::verifierCompte(qsizetype i, qint64 total, qsizetype courant) {
    // One account after the other: each becomes current just before its own check.
    if (m_arret)
        return;
    if (i < reglages::EmailLibelle.lire().size()) {
        SansInterruption([i] { reglages::ChoisirCompte(i); });
        m_messageriePop->VerifierBoite(
            [this, i, total, courant](qint64 n) { verifierCompte(i + 1, total + n, courant); });
        return;
    }
    if (total != 0) {
        m_notifications->TexteAlerte = TexteMails(total);
        m_notifications->AjouterAlerte(4);
    }
    if (courant >= 0)
        SansInterruption([courant] { reglages::ChoisirCompte(courant); });
    SansInterruption([this] {
        if (reglages::CheckBox_FrequenceVerification.lire())
            m_minuterieCourrier->start();
        else
            m_minuterieCourrier->stop();
    });
}

void TForm_Principale::AvantMenu() {
    SansInterruption([this] { construireMenuPostIt(); });
    // The events item counts down to the next one.
    SansInterruption([this] {
        if (QAction* a = findChild<QAction*>(QStringLiteral("PopupMenu_ProchaineEcheance"));
            a && m_rendezVous)
            a->setText(m_rendezVous->TexteProchaineEcheance());
    });
    SansInterruption([this] { construireMenuCourrier(); });
    // The people section follows the table only when the menu opens after a change.
    if (ConnectesModifies && m_chat && !m_chat->fermetureEnCours()) {
        m_chat->ConstruireMenuConnectes();
        ConnectesModifies = false;
    }
}

void TForm_Principale::afficherConnectes(const QList<EntreeConnecte>& entrees) {
    m_connectes->vider();
    for (const EntreeConnecte& e : entrees) {
        const int machine = e.machine;
        QAction* a = m_connectes->ajouter(
            e.texte, QIcon(m_personnages.value(e.image, m_personnages.value(0))), e.image, [this, machine] {
                if (m_chat && !m_arret)
                    m_chat->AdresserA(machine);
            });
        a->setData(machine);
    }
}

void TForm_Principale::CreerFenetres(ReseauChat reseau) {
    m_chat = std::make_unique<TForm_chat>(*this, std::move(reseau));
    // Only a window still open takes a line: one that began to close is out, even before its
    // WM_FIN_FORUM is handled.
    connect(m_chat.get(), &TForm_chat::forumRecu, this, [this](const ChampsDatagramme& c) {
        if (m_forum && m_forum->ouvert() && !m_arret)
            m_forum->TraiterForum(c);
    });
    connect(m_chat.get(), &TForm_chat::menuConnectes, this, &TForm_Principale::afficherConnectes);
    connect(m_chat.get(), &TForm_chat::menuConnectesRetire, this, [this] { m_connectes->vider(); });
    // The events window: it loads the events and arms its timer as it is made.
    SansInterruption([this] {
        m_alimentation = std::make_unique<TAlimentationLogind>();
        m_reveil = new TReveilSysteme(QDBusConnection::systemBus(), this);
        TServicesRendezVous services;
        services.reveil = m_reveil;
        m_rendezVous = std::make_unique<TForm_RendezVous>(*this, *m_alimentation, services);
    });
}

void TForm_Principale::AfficherSaisie() {
    if (m_rendezVous && !m_arret)
        m_rendezVous->AfficherSaisie();
}

void TForm_Principale::AfficherPageRappel() {
    if (m_rendezVous && !m_arret)
        m_rendezVous->AfficherPageRappel();
}

void TForm_Principale::AnnoncerDemarrage() {
    if (m_chat)
        m_chat->presence().AnnoncerDemarrage();
}

void TForm_Principale::BasculerRepondeur() {
    const bool actif = !reglages::RepondeurActif.lire();
    reglages::RepondeurActif.ecrire(actif);
    m_repondeur->setChecked(actif);
    ChangerIcone(actif ? 15 : 9);
    if (m_chat)
        m_chat->DiffuserOrdre(actif ? QStringLiteral("REPONDEUR") : QStringLiteral("CONNEXION"));
}

void TForm_Principale::OuvrirHorloge() {
    if (ouverte(FenetreUnique::Horloge) || m_arret)
        return;
    if (!m_lanceur)
        m_lanceur = std::make_unique<TLanceurProgrammes>();
    marquerOuverte(FenetreUnique::Horloge, true);
    m_horloge = new TForm_Horloge(*this, *m_lanceur);
    m_horloge->show();
}

void TForm_Principale::OuvrirTelephone() {
    if (ouverte(FenetreUnique::Telephone) || m_arret)
        return;
    marquerOuverte(FenetreUnique::Telephone, true);
    m_telephone = new TForm_Telephone(*this);
    m_telephone->show();
}

void TForm_Principale::OuvrirCalendrier() {
    if (ouverte(FenetreUnique::Calendrier) || m_arret)
        return;
    marquerOuverte(FenetreUnique::Calendrier, true);
    m_calendrier = new TForm_Calendrier(*this);
    m_calendrier->show();
}

void TForm_Principale::OuvrirApropos() {
    if (ouverte(FenetreUnique::Apropos) || m_arret)
        return;
    marquerOuverte(FenetreUnique::Apropos, true);
    m_aide = new TForm_aide(*this);
    m_aide->show();
}

void TForm_Principale::OuvrirOthello() {
    // A new game at each use; the window deletes itself when closed.
    auto* jeu = new TForm_Othello();
    jeu->show();
}

void TForm_Principale::ActualiserConnectes() {
    if (m_chat && !m_arret)
        m_chat->presence().ActualiserConnectes();
}

void TForm_Principale::ViderCachesMessages() {
    if (m_chat && !m_arret)
        m_chat->DiffuserOrdre(QStringLiteral("EFFACERMESSAGES"));
}

void TForm_Principale::LireMessages() {
    if (m_chat && !m_arret)
        m_chat->AfficherMessagesRecus();
}

void TForm_Principale::EnvoiMultiple() {
    if (m_chat && !m_arret)
        m_chat->AfficherEnvoiMultiple();
}

bool TForm_Principale::ControleDemarrage() {
    if (reglages::Chef.lire().isEmpty())
        reglages::Chef.ecrire(QStringLiteral("PC-QUIDAM"));
    // A start with the logon that names another program file follows this one.
    SansInterruption([] { RafraichirLancementSession(QCoreApplication::applicationFilePath()); });
    return !miseAJourAuDemarrage();
}

void TForm_Principale::FinDemarrage() {
    // 3. Idle icon, unless the previous run left the answering machine on.
    SansInterruption([this] {
        const bool repondeur = reglages::RepondeurActif.lire();
        m_repondeur->setChecked(repondeur);
        if (!repondeur)
            ChangerIcone(9);
    });
    // The mail check's pace, when an account is there to check.
    SansInterruption([this] {
        if (reglages::CheckBox_FrequenceVerification.lire() &&
            !reglages::Edit_NomServeur.lire().trimmed().isEmpty())
            m_minuterieCourrier->start();
    });
    // 4. The menu and the double-click become usable only now.
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) { ActivationTray(r); });
    m_zone->interroger();
    // The events' timer, armed when the events window was made, now acts.
    SansInterruption([this] {
        if (m_rendezVous)
            m_rendezVous->ActiverTimer();
    });
    // 5. The clock, when asked for at start.
    SansInterruption([this] {
        if (reglages::HorlogeVisibleAuLancement.lire())
            OuvrirHorloge();
    });
    // 6. The post-its that were open at the last quit.
    OuvrirPostItActifs();
    // 7. First start.
    SansInterruption([this] {
        if (reglages::PremierDemarrage.lire().isEmpty())
            afficherBienvenue();
    });
}

void TForm_Principale::ActivationTray(int raison) {
    // A StatusNotifier tray (most current panels) reports one activation and never a double
    // click: there the activation is the user's way to act on a notification.
    if (raison == QSystemTrayIcon::DoubleClick ||
        (raison == QSystemTrayIcon::Trigger && m_zone->sansDoubleClic()))
        m_notifications->TraiterAlerte();
}

void TForm_Principale::afficherBienvenue() {
    // Not modal: the network goes on being served while the box waits for the user.
    QMessageBox* boite =
        BoiteNonModale(nullptr, QMessageBox::Information,
                       QStringLiteral("Boujour,\r\n"
                                      "Pour bien démarrer avec Bavardin, je vous propose de choisir\r\n"
                                      "l'image qui vous représentera auprès des autres utilisateurs.\r\n"
                                      "Sélectionnez la dans la liste d'icones qui va s'ouvrir."),
                       QStringLiteral("_BoiteBienvenue"));
    connect(boite, &QMessageBox::finished, this, [this] {
        SansInterruption([] { reglages::PremierDemarrage.ecrire(QStringLiteral("NON")); });
        OuvrirPreferences(TForm_Preferences::Options);
    });
}

void TForm_Principale::PremierPlan() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->objectName().startsWith(QLatin1String("Form_"))) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
        }
    m_tray->showMessage(QStringLiteral("Bavardin"), QStringLiteral("Bavardin est déjà lancé."));
}

void TForm_Principale::ArreterServices(bool conserverMessages) {
    // Each service stops in its turn; events already queued run between the steps and must
    // find the stopped services harmless. The forum says goodbye before the machine leaves.
    if (m_forum)
        m_forum->close();
    // Waiting reminders go back among the events before the last save.
    if (m_rendezVous)
        SansInterruption([this] { m_rendezVous->ArreterPlanificateur(); });
    // The directory keeps the session's edits: it saves as it closes.
    if (m_telephone)
        SansInterruption([this] { m_telephone->FermerAnnuaire(); });
    SansInterruption([this] {
        if (m_chat)
            m_chat->DiffuserOrdre(QStringLiteral("DECONNEXION"));
    });
    QCoreApplication::processEvents();
    SansInterruption([&] {
        if (m_chat)
            m_chat->FermerMessagerie(conserverMessages);
    });
    SansInterruption([this] { m_messageriePop->ArreterMessagerie(); });
    QCoreApplication::processEvents();
}

void TForm_Principale::SauverPostItActifs() {
    QStringList titres;
    for (const TForm_PostIt* p : std::as_const(ListePostIt))
        titres << p->nom();
    reglages::PostItActifs.ecrire(titres);
}

void TForm_Principale::FermerTousPostIt() {
    const QList<TForm_PostIt*> ouverts = ListePostIt;
    for (TForm_PostIt* p : ouverts)
        p->close();
    QCoreApplication::processEvents();
    // Closed windows are gone by now; whatever is left would not be reachable any more.
    const QList<TForm_PostIt*> restants = ListePostIt;
    qDeleteAll(restants);
    ListePostIt.clear();
}

TForm_PostIt* TForm_Principale::OuvrirPostIt(const QString& nom, bool devant) {
    auto* p = new TForm_PostIt(nom);
    connect(p, &QObject::destroyed, this, [this, p] { ListePostIt.removeAll(p); });
    if (devant)
        ListePostIt.prepend(p);
    else
        ListePostIt.append(p);
    p->show();
    return p;
}

void TForm_Principale::OuvrirPostItActifs() {
    if (m_arret)
        return;
    QStringList noms;
    SansInterruption([&] { noms = PostItsAOuvrir(); });
    for (const QString& nom : std::as_const(noms)) {
        // One window per name: a post-it opened from the menu meanwhile is not doubled.
        const bool dejaOuvert = std::any_of(ListePostIt.begin(), ListePostIt.end(),
                                            [&](const TForm_PostIt* p) { return p->nom() == nom; });
        if (!dejaOuvert)
            OuvrirPostIt(nom, true);
    }
}

void TForm_Principale::construireMenuPostIt() {
    m_postIts->vider();
    QStringList ouverts;
    for (const TForm_PostIt* p : std::as_const(ListePostIt))
        ouverts << p->nom();
    for (const EntreeMenuPostIt& e : MenuPostIts(reglages::PostItListe.lire(), ouverts)) {
        QString sansMarque = e.nom;
        if (const qsizetype i = sansMarque.indexOf(u'&'); i >= 0)
            sansMarque.remove(i, 1);
        QPointer<TForm_PostIt> fenetre = e.ouvert >= 0 ? ListePostIt.value(e.ouvert) : nullptr;
        QAction* a = m_postIts->ajouter(e.nom, {}, -1, [this, fenetre, sansMarque] {
            if (m_arret)
                return;
            if (fenetre)
                fenetre->close();
            else
                OuvrirPostIt(sansMarque);
        });
        a->setCheckable(true);
        a->setChecked(e.ouvert >= 0);
        a->setData(e.ouvert);
    }
}

bool TForm_Principale::arreterEnOrdre() {
    if (m_arret)
        return false;
    m_arret = true;
    ArreterServices(false);
    SansInterruption([] { reglages::RepondeurActif.ecrire(false); });
    SansInterruption([this] { SauverPostItActifs(); });
    FermerTousPostIt();
    m_tray->hide();
    return true;
}

void TForm_Principale::Quitter() {
    if (arreterEnOrdre())
        QCoreApplication::quit();
}

void TForm_Principale::FinDeSession() {
    arreterEnOrdre();
}

void TForm_Principale::QuitterParOrdre() {
    if (m_arret)
        return;
    m_arret = true;
    ArreterServices(false);
    m_tray->hide();
    QCoreApplication::quit();
}

bool TForm_Principale::event(QEvent* e) {
    const int type = static_cast<int>(e->type());
    for (const auto& [message, fenetre] : kFins)
        if (type == message) {
            marquerOuverte(fenetre, false);
            // The preferences may have changed which post-its are active.
            if (message == WM_FIN_PREFERENCES)
                OuvrirPostItActifs();
            return true;
        }
    switch (type) {
    case WM_ORDRE_QUITTER:
        QuitterParOrdre();
        return true;
    case WM_ORDRE_MAJ:
        OrdreMiseAJour();
        return true;
    case WM_DEBUT_ENVOI:
        m_notifications->DebutEnvoi();
        return true;
    case WM_FIN_ENVOI:
        m_notifications->FinEnvoi();
        return true;
    default:
        return TForm_Bavardin::event(e);
    }
}
