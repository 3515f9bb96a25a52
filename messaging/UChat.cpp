#include "messaging/UChat.h"

#include "core/Cp1252.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/StockMessages.h"
#include "shell/base/Boites.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/UUtils.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QThread>
#include <QVBoxLayout>

TForm_chat::TForm_chat(IPrincipale& principale, std::unique_ptr<TPointUDP> point, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_chat"), parent), m_principale(principale), m_udp(std::move(point)),
      m_presence(std::make_unique<TPresence>(static_cast<IHotePresence&>(*this), *m_udp, NomOrdinateur())) {
    setWindowTitle(QStringLiteral("Bavardin - Chat"));
    setMinimumSize(512, 304);
    auto* l = new QVBoxLayout(Client());
    m_listeNom = new QListWidget(Client());
    m_listeNom->setObjectName(QStringLiteral("ListView_ListeNom"));
    m_listeNom->setSortingEnabled(true);
    l->addWidget(m_listeNom);
    FormCreate();
    RestaurerFenetre();

    connect(m_udp.get(), &TPointUDP::datagrammeRecu, this,
            [this](const QByteArray& octets, const QString& source) {
                if (!m_fermeture)
                    m_presence->TraiterDatagramme(octets, source);
            });
    QString erreur;
    if (!m_udp->activer(&erreur)) {
        SansInterruption([&] {
            Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Chat"),
                                           QStringLiteral("IdUDPServer.Active"), erreur);
        });
        BoiteNonModale(
            this, QMessageBox::Warning,
            QStringLiteral("Bavardin ne peut pas écouter le port UDP %1 : %2\n\n"
                           "Les ports inférieurs à 1024 demandent un droit particulier. Donnez-le au "
                           "programme une fois pour toutes :\n"
                           "    sudo setcap cap_net_bind_service=+ep %3\n"
                           "ou abaissez le premier port autorisé de la machine :\n"
                           "    sudo sysctl -w net.ipv4.ip_unprivileged_port_start=776\n\n"
                           "Bavardin continue sans voir les autres machines.")
                .arg(m_udp->port())
                .arg(erreur, QCoreApplication::applicationFilePath()));
    }
}

TForm_chat::~TForm_chat() = default;

void TForm_chat::laisserPasserEvenements() {
    QCoreApplication::processEvents();
}

bool TForm_chat::servicesActifs() const {
    return !m_fermeture && m_principale.servicesActifs();
}

void TForm_chat::viderCachesMessages() {
    ViderCacheMessages(DossierMessages());
}

void TForm_chat::ordreMiseAJour() {
    PosterMessage(m_principale.cibleMessages(), WM_ORDRE_MAJ);
}

void TForm_chat::ordreQuitter() {
    PosterMessage(m_principale.cibleMessages(), WM_ORDRE_QUITTER);
}

bool TForm_chat::forumOuvert() const {
    return m_principale.forumOuvert();
}

void TForm_chat::versForum(const ChampsDatagramme&) {
    // The forum window takes its lines here once it exists.
}

void TForm_chat::connectesModifies() {
    m_principale.marquerConnectesModifies();
}

void TForm_chat::attendre(int millisecondes) {
    QThread::msleep(static_cast<unsigned long>(millisecondes));
}

void TForm_chat::RetirerMenuConnectes() {
    emit menuConnectesRetire();
}

void TForm_chat::ConstruireMenuConnectes() {
    const QList<QPixmap>& images = m_principale.personnages();
    const QList<EntreeConnecte> entrees =
        m_presence->EntreesConnectes(TexteDe(objectName(), QStringLiteral("stSurQuoi")), int(images.size()));
    emit menuConnectesRetire();
    emit menuConnectes(entrees);
    m_listeNom->clear();
    for (const EntreeConnecte& e : entrees)
        if (!e.locale)
            m_listeNom->addItem(new QListWidgetItem(QIcon(images.value(e.icone)), e.nom));
}

void TForm_chat::AdresserA(int indexMachine) {
    emit machineChoisie(indexMachine);
}

void TForm_chat::arreterPointUDP() {
    const QString erreur = m_udp->desactiver();
    if (!erreur.isEmpty())
        BoiteNonModale(this, QMessageBox::Critical,
                       QStringLiteral("Bordel, ca plante à la sortie avec l'erreur : ") + erreur);
    // A bounded wait: an endpoint that never closes must not hold the shutdown forever.
    for (int essai = 0; m_udp->actif() && essai < 20; ++essai) {
        QThread::msleep(500);
        m_udp->desactiver();
    }
}

void TForm_chat::FermerMessagerie(bool conserver) {
    m_fermeture = true;
    arreterPointUDP();
    SauverFenetre();
    m_presence->ViderConnectes();
    if (!conserver && !reglages::ConserverMessagesChat.lire())
        ViderCacheMessages(DossierMessages());
    hide();
}
