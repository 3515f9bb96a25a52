#include "shell/base/Notifications.h"

#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "shell/base/Bureau.h"
#include "shell/base/CompositionImage.h"
#include "shell/base/Son.h"
#include "shell/base/UAfficheLogo.h"
#include "shell/base/UUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QSystemTrayIcon>
#include <algorithm>
#include <iterator>
#include <unistd.h>

namespace {

struct Genre {
    int etat;
    const char* cle;                // text of "Form_Principale"
    const reglages::Chaine* dessin; // picture setting
    const reglages::Chaine* son;    // sound setting; none: the player keeps its file
};

constexpr Genre kGenres[] = {
    {TNotifications::EtatMessage, "stMessage", &reglages::DessinMessage, &reglages::SonMessage},
    {TNotifications::EtatMail, "stMail", &reglages::DessinMessageriePop, &reglages::SonPOP},
    {TNotifications::EtatRendezVous, "stRendezVous", &reglages::DessinRendezVous, &reglages::SonRV},
    {TNotifications::EtatMessage, "stRepondeur", &reglages::DessinRepondeur, nullptr},
    {TNotifications::EtatTousComptes, "stMail", &reglages::DessinMessageriePop, &reglages::SonPOP},
};

// Where the picture shows in each state, and whether dragging it there is remembered.
struct Position {
    int etat;
    const reglages::Entier* left;
    const reglages::Entier* top;
    bool memorisee;
};

constexpr Position kPositions[] = {
    {TNotifications::EtatMessage, &reglages::ImageLeftChat, &reglages::ImageTopChat, true},
    {TNotifications::EtatRendezVous, &reglages::ImageLeftRV, &reglages::ImageTopRV, true},
    {TNotifications::EtatMail, &reglages::ImageLeftPOP, &reglages::ImageTopPOP, true},
    // State 5 shows at the mail position but leaves it as it was.
    {TNotifications::EtatTousComptes, &reglages::ImageLeftPOP, &reglages::ImageTopPOP, false},
};

const Position* position(int etat) {
    for (const Position& p : kPositions)
        if (p.etat == etat)
            return &p;
    return nullptr;
}

const Genre* genre(int kind) {
    return kind >= 0 && kind < int(std::size(kGenres)) ? &kGenres[kind] : nullptr;
}

QString texte(const char* cle) {
    return TexteDe(QStringLiteral("Form_Principale"), QLatin1String(cle));
}

// Background of the personal icon: the usual key colour, which the pictures avoid, so that only
// the icon's own transparent pixels become transparent.
constexpr QRgb kFondIcone = 0xFFFF00FF;

// The temporary folder is shared by every user: only a real folder of ours is written into.
bool dossierSur(const QString& dossier) {
    const QFileInfo info(QDir::cleanPath(dossier)); // without the final "/", which would follow a link
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::geteuid();
}

const char* fichierIcone(int code) {
    switch (code) {
    case 9:
        return "Ensemble.ico";
    case 11:
        return "Occupe.ico";
    case 15:
        return "Seul.ico";
    default:
        return nullptr;
    }
}

} // namespace

TNotifications::Dossiers TNotifications::dossiersParDefaut() {
    return {DossierProgramme(), DossiersRessources(), DossierTemporaire()};
}

TNotifications::TNotifications(QSystemTrayIcon* tray, QList<QPixmap> personnages,
                               IProprietaireAlertes& proprietaire, std::unique_ptr<ILecteurSon> son,
                               std::unique_ptr<IBureau> bureau, Dossiers dossiers, QObject* parent)
    : QObject(parent), m_tray(tray), m_personnages(std::move(personnages)), m_proprietaire(proprietaire),
      m_son(std::move(son)), m_bureau(std::move(bureau)), m_dossiers(std::move(dossiers)),
      m_fenetre(std::make_unique<TForm_Bitmap>()) {
    connect(m_fenetre.get(), &TForm_Bitmap::DoubleClic, this, &TNotifications::TraiterAlerte);
    connect(m_fenetre.get(), &TForm_Bitmap::Survolee, this, &TNotifications::memoriserPosition);
}

TNotifications::~TNotifications() {
    for (const QPointer<QMessageBox>& b : m_boites)
        delete b.data();
}

void TNotifications::AjouterAlerte(int kind) {
    if (!genre(kind))
        return;
    const QString valeur = QString::number(kind);
    if (!m_file.contains(valeur))
        m_file << valeur;
    if (!EnvoiEnCours() && !m_fenetre->isVisible())
        AfficherAlerte(m_file.first().toInt());
}

void TNotifications::AfficherAlerte(int kind) {
    const Genre* g = genre(kind);
    if (!g)
        return;
    m_etat = g->etat;
    const QString message = texte(g->cle);
    m_tray->setToolTip(message);
    const QString dessin = g->dessin->lire();
    if (g->son)
        m_son->DefinirFichier(g->son->lire());

    if (reglages::UtiliserSon.lire()) {
        m_son->Ouvrir();
        m_son->Jouer();
    }

    bool montree = false;
    if (reglages::UtiliserImages.lire() && QFileInfo(dessin).isFile()) {
        if (kind == AlerteMessage && reglages::UtiliserIconePerso.lire()) {
            const QString perso = PreparerIconePerso(IconeExpediteur);
            montree = !perso.isEmpty() && AfficherImage(perso);
        }
        // When the sender's icon cannot be written, the message picture stands in for it.
        if (!montree)
            montree = AfficherImage(dessin);
    }
    if (!montree)
        afficherBoite(message);
}

QString TNotifications::PreparerIconePerso(int n) {
    if (n < 0 || n >= m_personnages.size())
        n = 0;
    if (m_personnages.isEmpty() || m_dossiers.temporaire.isEmpty())
        return {};
    QImage petite(16, 16, QImage::Format_RGB32);
    petite.fill(kFondIcone);
    {
        QPainter p(&petite);
        p.drawPixmap(0, 0, m_personnages.at(n));
    }
    const QImage grande = petite.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    // The folder is made here: on a fresh system it does not exist yet.
    const QString dossier = m_dossiers.temporaire + QLatin1String(kSousDossierTemporaire);
    if (!CreerDossiers(dossier) || !dossierSur(dossier))
        return {};
    QByteArray octets;
    QBuffer tampon(&octets);
    if (!tampon.open(QIODevice::WriteOnly) || !grande.save(&tampon, "BMP"))
        return {};
    const QString fichier = dossier + QStringLiteral("tempo.bmp");
    try {
        ecrireFichierAtomique(fichier, octets);
    } catch (const EEntreeSortie&) {
        return {};
    }
    return fichier;
}

bool TNotifications::AfficherImage(const QString& fichier) {
    const QImage source(fichier);
    if (source.isNull())
        return false;
    const bool legende = m_etat == EtatMessage || m_etat == EtatMail || m_etat == EtatTousComptes;
    ImageComposee c = composerImageAlerte(source, legende, TexteAlerte);
    m_image = std::move(c.image);
    m_forme = std::move(c.forme);

    const Position* p = position(m_etat);
    const QPoint ou = p ? QPoint(p->left->lire(), p->top->lire()) : m_fenetre->pos();
    // Shown without activation: the user's window keeps the focus. Qt paints it at the next turn
    // of the event loop, so no events are processed here.
    m_fenetre->Afficher(m_image, m_forme, ou);
    return true;
}

void TNotifications::FermerImage() {
    m_fenetre->hide();
    if (!m_file.isEmpty())
        m_file.removeFirst();
}

void TNotifications::AlerteSuivante() {
    // During a send the head waits like any new notification; the end of the send shows it.
    if (EnvoiEnCours() || m_file.isEmpty())
        return;
    AfficherAlerte(m_file.first().toInt());
}

void TNotifications::TraiterAlerte() {
    // The state is back to waiting before the owner opens its window, so that a notification
    // shown from there is not overwritten.
    auto enAttente = [this] {
        FermerImage();
        m_etat = EtatAttente;
        m_tray->setToolTip(texte("stEnAttente"));
    };
    switch (m_etat) {
    case EtatAttente: {
        if (!reglages::EmailLibelle.lire().isEmpty())
            m_proprietaire.VerifierMessagerieCourante();
        break;
    }
    case EtatMessage:
        enAttente();
        m_proprietaire.AfficherMessagesRecus();
        break;
    case EtatRendezVous:
        enAttente();
        m_proprietaire.AfficherPageRappel();
        break;
    case EtatMail:
        enAttente();
        m_proprietaire.AfficherMessagerie();
        break;
    case EtatTousComptes: {
        enAttente();
        const QString programme = reglages::Edit_ProgrammeMessagerie.lire();
        if (reglages::CheckBox_LancerMessagerieVerificationGlobale.lire() && QFileInfo(programme).isFile())
            m_bureau->Ouvrir(programme);
        AlerteSuivante();
        break;
    }
    default: // sending
        break;
    }
}

void TNotifications::ChangerIcone(int code) {
    const char* nom = fichierIcone(code);
    if (!nom)
        return;
    // The icons lie beside the executable or in the installed share folder, never in the data
    // folder that stands in for an unwritable program folder.
    QString chemin, erreur;
    for (const QString& dossier : m_dossiers.icones) {
        chemin = dossier + QLatin1String(nom);
        QImageReader lecteur(chemin);
        if (!lecteur.read().isNull()) {
            m_tray->setIcon(QIcon(chemin));
            m_icone = code;
            return;
        }
        erreur = lecteur.errorString();
    }
    Contexte().EnregistrerAnomalie(
        m_dossiers.programme, QStringLiteral("Principale"), QStringLiteral("ChangerIcone"),
        QStringLiteral("Impossible de charger l'icône %1 : %2").arg(chemin, erreur));
}

void TNotifications::DebutEnvoi() {
    // Sends may overlap (the event loop runs while one connects): the state before the first
    // one is the one to come back to.
    if (m_envois++ == 0)
        m_etatAvantEnvoi = m_etat;
    m_etat = EtatEnvoi;
    ChangerIcone(11);
}

void TNotifications::FinEnvoi() {
    if (m_envois == 0 || --m_envois > 0)
        return;
    m_etat = m_etatAvantEnvoi;
    ChangerIcone(9);
    if (!m_file.isEmpty())
        AfficherAlerte(m_file.first().toInt());
}

void TNotifications::memoriserPosition(const QPoint& ou) {
    if (const Position* p = position(m_etat); p && p->memorisee) {
        p->left->ecrire(ou.x());
        p->top->ecrire(ou.y());
    }
}

void TNotifications::afficherBoite(const QString& message) {
    // Not modal, so that the network goes on being served while the box waits for the user.
    auto* boite = new QMessageBox(QMessageBox::Warning, QStringLiteral("Bavardin"), message, QMessageBox::Ok);
    boite->setObjectName(QStringLiteral("_BoiteAlerte"));
    boite->setAttribute(Qt::WA_DeleteOnClose);
    boite->setWindowModality(Qt::NonModal);
    std::erase_if(m_boites, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    m_boites.emplace_back(boite);
    boite->show();
}
