#include "messaging/UChat.h"

#include "core/Cp1252.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/BarreFormat.h"
#include "messaging/Liens.h"
#include "messaging/Rtf.h"
#include "messaging/uRichEditWithLinks.h"
#include "shell/base/Boites.h"
#include "shell/base/Bureau.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/Notifications.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/UUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNumero = Qt::UserRole;
constexpr int kImage = Qt::UserRole + 1;
constexpr int kNouveau = Qt::UserRole + 2; // received since the window was last closed
constexpr int kTailleMaxMessage = 7000;

QString texte(const char* cle) {
    return TexteDe(QStringLiteral("Form_chat"), QLatin1String(cle));
}

// New messages are drawn bold, blue, or white on the selection.
class TDessinNoeuds final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override {
        QStyledItemDelegate::initStyleOption(o, i);
        if (!i.data(kNouveau).toBool())
            return;
        o->font.setBold(true);
        const QColor c = (o->state & QStyle::State_Selected) ? QColor(Qt::white) : QColor(Qt::blue);
        o->palette.setColor(QPalette::Text, c);
        o->palette.setColor(QPalette::HighlightedText, c);
    }
};

QPushButton* bouton(QWidget* parent, const char* nom, const QString& texte) {
    auto* b = new QPushButton(texte, parent);
    b->setObjectName(QLatin1String(nom));
    b->setAutoDefault(false);
    return b;
}

// The local and addressee headers take this format: Courier New, navy, no style, size 10.
QTextCharFormat formatEntete() {
    QTextCharFormat f;
    QFont police(QStringLiteral("Courier New"));
    police.setPointSize(10);
    f.setFont(police);
    f.setForeground(QColor(0, 0, 128));
    return f;
}

// Inserts lines at the start of the document, each with the header format.
void insererEnTete(QTextDocument& doc, const QStringList& lignes) {
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::Start);
    for (const QString& l : lignes) {
        c.insertText(l, formatEntete());
        c.insertBlock();
    }
}

// Deletes the first n lines of the document.
void supprimerLignes(QTextDocument& doc, int n) {
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, n);
    c.removeSelectedText();
}

// The document as the frame carries it: its RTF text, as lines.
QStringList lignesRtf(const QByteArray& rtf) {
    QStringList lignes;
    for (const QByteArray& l : decouperLignes(rtf))
        lignes << cp1252::decode(l);
    return lignes;
}

} // namespace

TForm_chat::TForm_chat(IPrincipale& principale, ReseauChat reseau, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_chat"), parent), m_principale(principale),
      m_udp(std::move(reseau.presence)), m_serveur(std::move(reseau.messages)), m_envoi(reseau.portEnvoi),
      m_presence(std::make_unique<TPresence>(static_cast<IHotePresence&>(*this), *m_udp, NomOrdinateur())) {
    setWindowTitle(QStringLiteral("Bavardin - Chat"));
    setMinimumSize(512, 304);
    resize(640, 420);
    auto* l = new QVBoxLayout(Client());
    l->setContentsMargins(2, 2, 2, 2);
    m_pages = new QTabWidget(Client());
    m_pages->setObjectName(QStringLiteral("PageControl_Chat"));
    m_pages->tabBar()->hide(); // the program switches pages itself
    l->addWidget(m_pages);
    m_pageRecus = new QWidget;
    m_pageRecus->setObjectName(QStringLiteral("_TabSheet_MessageRecu"));
    m_pageMessage = new QWidget;
    m_pageMessage->setObjectName(QStringLiteral("_TabSheet_MessageAEnvoyer"));
    m_pageMultiple = new QWidget;
    m_pageMultiple->setObjectName(QStringLiteral("_TabSheet_SelectionMultiple"));
    m_pages->addTab(m_pageRecus, QStringLiteral("Messages reçus"));
    m_pages->addTab(m_pageMessage, QStringLiteral("Message"));
    m_pages->addTab(m_pageMultiple, QStringLiteral("Envoi multiple"));
    construirePageRecus(m_pageRecus);
    construirePageMessage(m_pageMessage);
    construirePageMultiple(m_pageMultiple);
    FormCreate();
    RestaurerFenetre();
    SansInterruption([this] {
        if (const int largeur = reglages::SplitterChat_Ecartement.lire(); largeur != 0)
            m_separateur->setSizes({largeur, std::max(1, width() - largeur)});
        m_recopier->setChecked(reglages::RecopierContenuMessage.lire());
    });
    m_dossier = DossierMessages();
    ChargerArbre();
    ouvrirPoints();
}

TForm_chat::~TForm_chat() = default;

void TForm_chat::ouvrirPoints() {
    connect(m_udp.get(), &TPointUDP::datagrammeRecu, this,
            [this](const QByteArray& octets, const QString& source) {
                if (!m_fermeture)
                    m_presence->TraiterDatagramme(octets, source);
            });
    connect(m_serveur.get(), &TServeurMessages::trameRecue, this, &TForm_chat::ServerSocketClientRead);
    connect(m_serveur.get(), &TServeurMessages::connexionAbandonnee, this, [](const QString& raison) {
        SansInterruption([&] {
            Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Chat"),
                                           QStringLiteral("ServerSocket.Read"), raison);
        });
    });
    auto avertir = [this](const char* operation, const QString& erreur, quint16 port, const char* genre) {
        SansInterruption([&] {
            Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Chat"),
                                           QLatin1String(operation), erreur);
        });
        BoiteNonModale(
            this, QMessageBox::Warning,
            QStringLiteral("Bavardin ne peut pas écouter le port %1 %2 : %3\n\n"
                           "Les ports inférieurs à 1024 demandent un droit particulier. Donnez-le au "
                           "programme une fois pour toutes :\n"
                           "    sudo setcap cap_net_bind_service=+ep %4\n"
                           "ou abaissez le premier port autorisé de la machine :\n"
                           "    sudo sysctl -w net.ipv4.ip_unprivileged_port_start=776\n\n"
                           "Bavardin continue sans %5.")
                .arg(QLatin1String(genre))
                .arg(port)
                .arg(erreur, QCoreApplication::applicationFilePath(),
                     QLatin1String(qstrcmp(genre, "UDP") == 0 ? "voir les autres machines"
                                                              : "recevoir de messages")));
    };
    QString erreur;
    if (!m_udp->activer(&erreur))
        avertir("IdUDPServer.Active", erreur, m_udp->port(), "UDP");
    if (!m_serveur->activer(&erreur))
        avertir("ServerSocket.Active", erreur, m_serveur->port(), "TCP");
}

// ---------------------------------------------------------------------------------------------
// The pages

void TForm_chat::construirePageRecus(QWidget* page) {
    auto* l = new QVBoxLayout(page);
    m_separateur = new QSplitter(Qt::Horizontal, page);
    m_separateur->setObjectName(QStringLiteral("SplitterChat"));
    m_arbre = new QTreeWidget(m_separateur);
    m_arbre->setObjectName(QStringLiteral("TreeView_MessageRecu"));
    m_arbre->setHeaderHidden(true);
    m_arbre->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_arbre->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_arbre->setItemDelegate(new TDessinNoeuds(m_arbre));
    m_visu = new TRichEditWithLinks(m_separateur);
    m_visu->setObjectName(QStringLiteral("RichEdit_MessageRecu"));
    m_visu->setReadOnly(true);
    m_visu->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_separateur->setStretchFactor(1, 1);
    l->addWidget(m_separateur, 1);
    auto* bas = new QHBoxLayout;
    m_recopier = new QCheckBox(QStringLiteral("Recopier le contenu"), page);
    m_recopier->setObjectName(QStringLiteral("CheckBox_RecopierContenu"));
    bas->addWidget(m_recopier);
    bas->addStretch(1);
    QPushButton* imprimer = bouton(page, "Button_Imprimer", QStringLiteral("Imprimer"));
    m_repondreMultiple = bouton(page, "Button_RepondreMultiple", QStringLiteral("Réponse multiple"));
    m_repondreMultiple->hide();
    m_repondre = bouton(page, "Button_Repondre", texte("stRepondreA") + QStringLiteral("personne"));
    m_effacer = bouton(page, "Button_effacer", QStringLiteral("Effacer"));
    QPushButton* fermer = bouton(page, "Button_FermerRecus", QStringLiteral("Fermer"));
    bas->setSpacing(2);
    for (QPushButton* b : {imprimer, m_repondreMultiple, m_repondre, m_effacer, fermer})
        bas->addWidget(b);
    l->addLayout(bas);
    placerBoutonsReponse();

    connect(m_arbre, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* courant) {
        if (courant)
            TreeView_MessageRecuChange();
    });
    connect(m_arbre, &QTreeWidget::itemDoubleClicked, this, [this] { Repondre(); });
    connect(m_repondre, &QPushButton::clicked, this, &TForm_chat::Repondre);
    connect(m_repondreMultiple, &QPushButton::clicked, this, &TForm_chat::RepondreMultiple);
    connect(m_effacer, &QPushButton::clicked, this, &TForm_chat::Effacer);
    connect(imprimer, &QPushButton::clicked, this, &TForm_chat::Imprimer);
    connect(fermer, &QPushButton::clicked, this, &QWidget::close);
    connect(m_recopier, &QCheckBox::clicked, this,
            [](bool coche) { SansInterruption([&] { reglages::RecopierContenuMessage.ecrire(coche); }); });
    connect(m_separateur, &QSplitter::splitterMoved, this, [this] {
        SansInterruption([&] { reglages::SplitterChat_Ecartement.ecrire(m_arbre->width()); });
    });
    connect(m_visu, &TRichEditWithLinks::OnHyperlinkClicked, this,
            [this](int, int, const QString& t) { ouvrirLien(t); });
}

void TForm_chat::raccourciEnvoi(TRichEditWithLinks& composeur, void (TForm_chat::*envoi)()) {
    // Ctrl+Enter sends; Enter alone starts a new line.
    for (const char* touche : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* r = new QShortcut(QKeySequence(QLatin1String(touche)), &composeur);
        r->setContext(Qt::WidgetShortcut);
        connect(r, &QShortcut::activated, this, envoi);
    }
}

void TForm_chat::construirePageMessage(QWidget* page) {
    auto* l = new QVBoxLayout(page);
    auto* haut = new QHBoxLayout;
    auto* etiquette = new QLabel(QStringLiteral("Message pour :"), page);
    etiquette->setObjectName(QStringLiteral("Label_MessagePour"));
    m_nomDestinataire = new QLineEdit(page);
    m_nomDestinataire->setObjectName(QStringLiteral("Edit_NomDestinataire"));
    m_nomDestinataire->setReadOnly(true);
    haut->addWidget(etiquette);
    haut->addWidget(m_nomDestinataire, 1);
    l->addLayout(haut);
    m_composeur = new TRichEditWithLinks(page);
    m_composeur->setObjectName(QStringLiteral("RichEdit_ContenuMessage"));
    m_barre = new TBarreFormat(*m_composeur,
                               {"StandardToolBar", "FontName", "ColorBox", "FontSize", "BoldButton",
                                "ItalicButton", "UnderlineButton", "LeftAlign", "CenterAlign", "RightAlign",
                                "ToolButton_SelectionLink", "ToolButton_wordLink"},
                               page);
    l->addWidget(m_barre);
    l->addWidget(m_composeur, 1);
    auto* bas = new QHBoxLayout;
    m_accuse = new QCheckBox(QStringLiteral("Avec accusé de lecture"), page);
    m_accuse->setObjectName(QStringLiteral("CheckBox_AccuseReception"));
    bas->addWidget(m_accuse);
    bas->addStretch(1);
    QPushButton* oups = bouton(page, "Button_Revenir", QStringLiteral("Oups..."));
    QPushButton* envoyer = bouton(page, "Button_ChatEnvoyer", QStringLiteral("Envoyer"));
    QPushButton* fermer = bouton(page, "Button_FermerVisu", QStringLiteral("Fermer"));
    for (QPushButton* b : {oups, envoyer, fermer})
        bas->addWidget(b);
    l->addLayout(bas);
    TBarreFormat::Reinitialiser(*m_composeur);

    connect(envoyer, &QPushButton::clicked, this, &TForm_chat::EnvoyerMessage);
    raccourciEnvoi(*m_composeur, &TForm_chat::EnvoyerMessage);
    connect(fermer, &QPushButton::clicked, this, [this] {
        TBarreFormat::Reinitialiser(*m_composeur);
        close();
    });
    connect(oups, &QPushButton::clicked, this, [this] {
        TBarreFormat::Reinitialiser(*m_composeur);
        AfficherMessagesRecus();
    });
}

void TForm_chat::construirePageMultiple(QWidget* page) {
    auto* l = new QHBoxLayout(page);
    auto* gauche = new QVBoxLayout;
    m_listeNom = new QListWidget(page);
    m_listeNom->setObjectName(QStringLiteral("ListView_ListeNom"));
    m_listeNom->setSortingEnabled(true);
    gauche->addWidget(m_listeNom, 1);
    auto* choix = new QHBoxLayout;
    QPushButton* tous = bouton(page, "Button_Tous", QStringLiteral("Tous"));
    QPushButton* aucun = bouton(page, "Button_Aucun", QStringLiteral("Aucun"));
    choix->addWidget(tous);
    choix->addWidget(aucun);
    gauche->addLayout(choix);
    l->addLayout(gauche);
    auto* droite = new QVBoxLayout;
    m_composeurMultiple = new TRichEditWithLinks(page);
    m_composeurMultiple->setObjectName(QStringLiteral("RichEdit_contenuMessageMultiple"));
    m_barreMultiple = new TBarreFormat(*m_composeurMultiple,
                                       {"ToolBar1", "FontNameMultiple", "ColorBoxMultiple",
                                        "FontSizeMultiple", "BoldButtonMultiple", "ItalicButtonMultiple",
                                        "UnderlineButtonMultiple", "LeftAlignMultiple", "CenterAlignMultiple",
                                        "RightAlignMultiple", "ToolButton14", "ToolButton15"},
                                       page);
    droite->addWidget(m_barreMultiple);
    droite->addWidget(m_composeurMultiple, 1);
    auto* bas = new QHBoxLayout;
    m_accuseMultiple = new QCheckBox(QStringLiteral("Avec accusé de lecture"), page);
    m_accuseMultiple->setObjectName(QStringLiteral("CheckBox_AccuseReceptionMultiple"));
    bas->addWidget(m_accuseMultiple);
    bas->addStretch(1);
    QPushButton* envoyer = bouton(page, "Button_EnvoyerMultiple", QStringLiteral("Envoyer"));
    QPushButton* fermer = bouton(page, "Button_FermerMultiple", QStringLiteral("Fermer"));
    bas->addWidget(envoyer);
    bas->addWidget(fermer);
    droite->addLayout(bas);
    l->addLayout(droite, 1);
    TBarreFormat::Reinitialiser(*m_composeurMultiple);

    auto cocher = [this](Qt::CheckState etat) {
        for (int i = 0; i < m_listeNom->count(); ++i)
            m_listeNom->item(i)->setCheckState(etat);
    };
    connect(tous, &QPushButton::clicked, this, [=] { cocher(Qt::Checked); });
    connect(aucun, &QPushButton::clicked, this, [=] { cocher(Qt::Unchecked); });
    connect(envoyer, &QPushButton::clicked, this, &TForm_chat::EnvoyerMultiple);
    raccourciEnvoi(*m_composeurMultiple, &TForm_chat::EnvoyerMultiple);
    connect(fermer, &QPushButton::clicked, this, [this, cocher] {
        TBarreFormat::Reinitialiser(*m_composeurMultiple);
        cocher(Qt::Unchecked);
        close();
    });
    // A link button of either toolbar marks the selection of both composers.
    for (TBarreFormat* barre : {m_barre, m_barreMultiple})
        connect(barre, &TBarreFormat::lienDemande, this, [this](bool lien) {
            m_composeur->MarquerSelectionLien(lien);
            m_composeurMultiple->MarquerSelectionLien(lien);
        });
}

// ---------------------------------------------------------------------------------------------
// Presence

void TForm_chat::laisserPasserEvenements() {
    QCoreApplication::processEvents();
}

bool TForm_chat::servicesActifs() const {
    return !m_fermeture && m_principale.servicesActifs();
}

void TForm_chat::viderCachesMessages() {
    ViderCacheMessages(m_dossier);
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

void TForm_chat::versForum(const ChampsDatagramme& champs) {
    emit forumRecu(champs);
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
        m_presence->EntreesConnectes(texte("stSurQuoi"), int(images.size()));
    emit menuConnectesRetire();
    emit menuConnectes(entrees);
    m_listeNom->clear();
    for (const EntreeConnecte& e : entrees)
        if (!e.locale) {
            auto* item = new QListWidgetItem(QIcon(images.value(e.icone)), e.nom);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            m_listeNom->addItem(item);
        }
}

// ---------------------------------------------------------------------------------------------
// Transport

Expediteur TForm_chat::moi() const {
    return {LireSurnom(), m_presence->nomOrdinateur()};
}

void TForm_chat::EnvoyerTexte(const QString& machine, const QString& trame) {
    const TMachineConnectee* m = m_presence->machine(machine);
    QString erreur;
    const TEnvoiMessage::Resultat r =
        m_envoi.envoyer(machine, m ? m->Adresse : QString(), EmballerTrame(trame), &erreur);
    // The wait let events run: the program may have begun to stop meanwhile.
    if (r == TEnvoiMessage::Resultat::Envoye || !servicesActifs())
        return;
    auto* b = BoiteNonModale(this, QMessageBox::Warning, machine + texte("stEstPasConnecte"),
                             QStringLiteral("_BoiteErreurConnexion"));
    b->setWindowTitle(texte("stErreurConnexion"));
}

void TForm_chat::ServerSocketClientRead(const QByteArray& octets, const QString&) {
    if (m_fermeture)
        return;
    const TrameRecue t = AnalyserTrame(octets);
    AjouterMessageRecu(t.accuse, t.multiple, t.corps, t.surnom, t.machine, t.destinataires);
    TNotifications& n = m_principale.notifications();
    if (reglages::RepondeurActif.lire()) {
        // Two answering machines must not answer each other for ever.
        if (t.surnom != QStringLiteral("Répondeur") && !t.reponseAutomatique)
            RepondreAutomatiquement(t.surnom, t.machine);
        if (servicesActifs())
            n.AjouterAlerte(TNotifications::AlerteRepondeur);
        return;
    }
    n.TexteAlerte = t.surnom;
    n.IconeExpediteur = m_presence->EstConnecte(t.machine) ? m_presence->IconeDe(t.machine) : 0;
    n.AjouterAlerte(TNotifications::AlerteMessage);
}

void TForm_chat::RepondreAutomatiquement(const QString& surnom, const QString& machine) {
    if (machine.isEmpty() || !m_presence->EstConnecte(machine))
        return;
    EnvoyerTexte(machine, TexteReponseAutomatique(moi(), surnom, machine, QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------------------------------------
// The store

QTreeWidgetItem* TForm_chat::ajouterNoeud(QTreeWidgetItem* parent, const QString& libelle, int numero,
                                          int image) {
    auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_arbre);
    n->setText(0, libelle);
    n->setData(0, kNumero, numero);
    n->setData(0, kImage, image);
    n->setIcon(0, QIcon(m_principale.personnages().value(image, m_principale.personnages().value(0))));
    return n;
}

QList<QTreeWidgetItem*> TForm_chat::noeudsEnOrdre() const {
    QList<QTreeWidgetItem*> r;
    for (QTreeWidgetItemIterator it(m_arbre); *it; ++it)
        r << *it;
    return r;
}

bool TForm_chat::estNouveau(const QTreeWidgetItem* noeud) const {
    return noeud && noeud->data(0, kNouveau).toBool();
}

void TForm_chat::oublierNouveaux() {
    for (QTreeWidgetItem* n : noeudsEnOrdre())
        n->setData(0, kNouveau, QVariant());
}

void TForm_chat::ChargerArbre() {
    m_principale.notifications().ChangerIcone(11);
    m_arbre->clear();
    m_repondu = nullptr;
    m_accusesEnAttente.clear();
    m_multiples.clear();
    m_destinatairesMultiples.clear();
    ArbreLu lu;
    SansInterruption([&] { lu = LireArbre(m_dossier); });
    for (const QString& a : std::as_const(lu.anomalies))
        SansInterruption([&] {
            Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Chat"),
                                           QStringLiteral("ChargerArbre"), a);
        });
    // Nodes come parent first: the last node seen at each depth is the parent of the next one.
    QList<QTreeWidgetItem*> parents;
    m_arbre->setUpdatesEnabled(false);
    for (const NoeudStocke& n : std::as_const(lu.noeuds)) {
        parents.resize(n.niveau);
        QTreeWidgetItem* noeud = ajouterNoeud(parents.value(n.niveau - 1), n.libelle, n.numero, n.image);
        parents << noeud;
    }
    m_arbre->setUpdatesEnabled(true);
    // Never below a message file that exists: a crash must not make the next message overwrite one.
    m_compteur = ProchainNumero(m_dossier, lu.noeuds);
}

void TForm_chat::sauverArbre() {
    QList<NoeudStocke> noeuds;
    for (QTreeWidgetItem* n : noeudsEnOrdre()) {
        int niveau = 0;
        for (QTreeWidgetItem* p = n->parent(); p; p = p->parent())
            ++niveau;
        noeuds.append({niveau, n->text(0), n->data(0, kNumero).toInt(), n->data(0, kImage).toInt()});
    }
    SansInterruption([&] { EcrireArbre(m_dossier, noeuds); });
}

bool TForm_chat::ecrireMessage(int numero, const QByteArray& contenu) {
    try {
        // Through a temporary file of mode 0600: a message is for its addressee only.
        ecrireFichiersAtomiques({{FichierMessage(m_dossier, numero), contenu}});
        return true;
    } catch (const EBavardin& e) {
        RapportErreur(e.message());
        return false;
    }
}

void TForm_chat::AjouterMessageRecu(bool accuse, bool multiple, const QString& corps, const QString& surnom,
                                    const QString& machine, const QString& destinataires) {
    const QDateTime maintenant = QDateTime::currentDateTime();
    const int image = m_presence->EstConnecte(machine) ? m_presence->IconeDe(machine) : 0;
    QTreeWidgetItem* n = ajouterNoeud(nullptr, surnom + QStringLiteral(" (") + DateEtHeure(maintenant) + u')',
                                      m_compteur, image);
    n->setData(0, kNouveau, true);
    if (accuse)
        m_accusesEnAttente.insert(n);
    if (multiple) {
        m_multiples << n;
        m_destinatairesMultiples << destinataires;
    }
    ecrireMessage(m_compteur, cp1252::encode(corps + QStringLiteral("\r\n")));
    ++m_compteur;
    // The tree follows each message on disk: a crash loses no node.
    sauverArbre();
}

void TForm_chat::placerBoutonsReponse() {
    m_repondre->setFixedWidth(m_repondre->fontMetrics().horizontalAdvance(m_repondre->text()) + 20);
}

void TForm_chat::TreeView_MessageRecuChange() {
    QTreeWidgetItem* noeud = m_arbre->currentItem();
    if (!noeud)
        return;
    const QString libelle = noeud->text(0);
    const qsizetype blanc = libelle.indexOf(u' ');
    m_surnomReponse = blanc < 0 ? libelle : libelle.left(blanc);
    m_machineReponse = m_presence->MachineDuSurnom(m_surnomReponse);
    m_repondu = noeud;
    m_repondre->setText(texte("stRepondreA") + m_surnomReponse);
    placerBoutonsReponse();
    const QString fichier = FichierMessage(m_dossier, noeud->data(0, kNumero).toInt());
    if (QFileInfo::exists(fichier)) {
        SansInterruption([&] {
            const QByteArray contenu = lireFichier(fichier);
            m_visu->clear();
            if (rtf::estRtf(contenu))
                rtf::lire(contenu, *m_visu->document());
            else
                m_visu->setPlainText(cp1252::decode(contenu));
        });
    }
    m_repondreMultiple->setVisible(m_multiples.contains(noeud));
    if (m_accusesEnAttente.remove(noeud))
        EnvoyerTexte(m_machineReponse,
                     TexteAccuseLecture(moi(), QDateTime::currentDateTime(), m_visu->toPlainText()));
}

void TForm_chat::Recopier(TRichEditWithLinks& composeur) {
    // The viewer's lines, without the 7 header lines of an ordinary or multiple message.
    QStringList lignes = m_visu->toPlainText().split(u'\n');
    lignes << QStringLiteral("  ");
    lignes = lignes.mid(7);
    lignes.prepend(QStringLiteral("- Message précédent : ------------------------------------"));
    for (int i = 0; i < 3; ++i)
        lignes.prepend(QString());
    composeur.setPlainText(lignes.join(u'\n'));
    composeur.moveCursor(QTextCursor::Start);
}

void TForm_chat::Repondre() {
    if (m_machineReponse.isEmpty())
        return;
    m_surnomDestinataire = m_surnomReponse;
    m_machineDestinataire = m_machineReponse;
    m_nomDestinataire->setText(m_surnomDestinataire);
    TBarreFormat::Reinitialiser(*m_composeur);
    if (reglages::RecopierContenuMessage.lire())
        Recopier(*m_composeur);
    m_pages->setCurrentWidget(m_pageMessage);
    m_composeur->setFocus();
}

void TForm_chat::RepondreMultiple() {
    const qsizetype i = m_multiples.indexOf(m_arbre->currentItem());
    if (i < 0)
        return;
    QStringList noms{m_machineReponse.toUpper().trimmed()};
    for (const QString& mot : m_destinatairesMultiples[i].toUpper().trimmed().split(u' '))
        noms << mot.trimmed();
    for (int k = 0; k < m_listeNom->count(); ++k) {
        QListWidgetItem* item = m_listeNom->item(k);
        item->setCheckState(noms.contains(item->text().toUpper().trimmed()) ? Qt::Checked : Qt::Unchecked);
    }
    if (reglages::RecopierContenuMessage.lire())
        Recopier(*m_composeurMultiple);
    m_pages->setCurrentWidget(m_pageMultiple);
    m_composeurMultiple->setFocus();
}

void TForm_chat::Effacer() {
    m_arbre->clear();
    m_visu->clear();
    SupprimerArbre(m_dossier);
    ViderCacheMessages(m_dossier);
    m_accusesEnAttente.clear();
    m_multiples.clear();
    m_destinatairesMultiples.clear();
    m_surnomReponse.clear();
    m_machineReponse.clear();
    m_repondre->setText(texte("stRepondreA") + QStringLiteral("personne"));
    placerBoutonsReponse();
    m_repondreMultiple->hide();
    m_repondu = nullptr;
    m_compteur = 0;
}

void TForm_chat::Imprimer() {
    QTreeWidgetItem* noeud = m_arbre->currentItem();
    if (!noeud)
        return;
    const QString fichier = FichierMessage(m_dossier, noeud->data(0, kNumero).toInt());
    if (!QFileInfo::exists(fichier))
        return;
    auto* dialogue = new QPrintDialog(&imprimante(), this);
    dialogue->setObjectName(QStringLiteral("_ChoixImprimante"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::accepted, this, [this, fichier] {
        m_imprimante->setDocName(QFileInfo(fichier).absoluteFilePath());
        m_visu->print(m_imprimante.get());
    });
    dialogue->open();
}

QPrinter& TForm_chat::imprimante() {
    if (!m_imprimante)
        m_imprimante = std::make_unique<QPrinter>();
    return *m_imprimante;
}

void TForm_chat::AfficherMessagesRecus() {
    m_pages->setCurrentWidget(m_pageRecus);
    const QList<QTreeWidgetItem*> noeuds = noeudsEnOrdre();
    if (!noeuds.isEmpty())
        m_arbre->setCurrentItem(noeuds.last());
    show();
    raise();
    activateWindow();
    m_visu->setFocus();
}

void TForm_chat::AfficherEnvoiMultiple() {
    m_pages->setCurrentWidget(m_pageMultiple);
    show();
    raise();
    activateWindow();
    m_composeurMultiple->setFocus();
}

void TForm_chat::ouvrirLien(const QString& texteLien) {
    m_principale.bureau().OuvrirAdresse(CibleLien(texteLien));
}

// ---------------------------------------------------------------------------------------------
// The composers

int TForm_chat::iconePropre() const {
    bool ok = false;
    const int n = reglages::ChoixPersonnage.lire().toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

void TForm_chat::AdresserA(int indexMachine) {
    m_machineDestinataire = m_presence->ListeMachines().value(indexMachine);
    const TMachineConnectee* m = m_presence->machine(m_machineDestinataire);
    m_surnomDestinataire = m ? m->Surnom : QStringLiteral("PLUS CONNECTE");
    m_nomDestinataire->setText(m_surnomDestinataire);
    m_repondu = nullptr;
    m_pages->setCurrentWidget(m_pageMessage);
    show();
    raise();
    activateWindow();
    m_composeur->setFocus();
}

void TForm_chat::fermerFenetre() {
    if (isVisible())
        close();
    else
        apresFermeture();
}

void TForm_chat::EnvoyerMessage() {
    if (m_composeur->toPlainText().size() > kTailleMaxMessage) {
        BoiteNonModale(this, QMessageBox::Warning,
                       QStringLiteral("La taille de votre message est trop importante.\r\n"
                                      "Le message ne peut pas être envoyé."),
                       QStringLiteral("_BoiteTropLong"));
        return;
    }
    QObject* principale = m_principale.cibleMessages();
    SansInterruption([&] {
        if (!m_presence->EstConnecte(m_machineDestinataire)) {
            auto* b = BoiteNonModale(this, QMessageBox::Warning, texte("stCorrespondNonConnecte"),
                                     QStringLiteral("_BoiteNonConnecte"));
            b->setWindowTitle(texte("stErreurConnexion"));
            return;
        }
        if (m_machineDestinataire.isEmpty())
            return;
        PosterMessage(principale, WM_DEBUT_ENVOI);
        const QDateTime maintenant = QDateTime::currentDateTime();
        const Expediteur je = moi();
        ajouterNoeud(m_repondu,
                     je.surnom + texte("stVers") + m_surnomDestinataire + QStringLiteral(" (") +
                         DateEtHeure(maintenant) + u')',
                     m_compteur, iconePropre());
        if (m_repondu)
            m_repondu->setExpanded(true);
        hide();
        const std::unique_ptr<QTextDocument> doc(m_composeur->document()->clone());
        // The local copy: its own header above a line of two blanks.
        insererEnTete(*doc,
                      {LigneTirets(), texte("stMessageVers") + m_surnomDestinataire,
                       texte("stLeDate") + DateEtHeure(maintenant), LigneTirets(), QStringLiteral("  ")});
        ecrireMessage(m_compteur, rtf::ecrire(*doc));
        ++m_compteur;
        sauverArbre();
        // The addressee's copy: the local header makes way for the sender's.
        supprimerLignes(*doc, 4);
        insererEnTete(
            *doc,
            {LigneTirets(58), texte("stDe") + je.surnom + QStringLiteral(" (") + je.machine + u')',
             texte("stVersQui") + m_surnomDestinataire + QStringLiteral(" (") + m_machineDestinataire + u')',
             texte("stLeDate") + DateEtHeure(maintenant), LigneTirets(58), QStringLiteral("  ")});
        const QByteArray rtf = rtf::ecrire(*doc);
        SansInterruption([&] {
            ecrireFichiersAtomiques({{AvecBarreFichier(m_dossier) + QLatin1String(kFichierOups), rtf}});
        });
        QStringList lignes = lignesRtf(rtf);
        if (m_accuse->isChecked())
            lignes.prepend(QStringLiteral("ACCUSE"));
        lignes.prepend(je.machine);
        lignes.prepend(je.surnom);
        m_repondu = nullptr;
        EnvoyerTexte(m_machineDestinataire, JoindreLignesCRLF(lignes));
    });
    PosterMessage(principale, WM_FIN_ENVOI);
    if (servicesActifs())
        fermerFenetre();
}

void TForm_chat::EnvoyerMultiple() {
    QObject* principale = m_principale.cibleMessages();
    PosterMessage(principale, WM_DEBUT_ENVOI);
    SansInterruption([&] {
        const QDateTime maintenant = QDateTime::currentDateTime();
        const Expediteur je = moi();
        ajouterNoeud(nullptr, texte("stEnvoiMultipleVers") + DateEtHeure(maintenant) + u')', m_compteur,
                     iconePropre());
        QStringList machines;
        QString destinataires;
        for (int i = 0; i < m_listeNom->count(); ++i)
            if (m_listeNom->item(i)->checkState() == Qt::Checked) {
                machines << m_listeNom->item(i)->text();
                destinataires += m_listeNom->item(i)->text() + u' ';
            }
        const std::unique_ptr<QTextDocument> doc(m_composeurMultiple->document()->clone());
        insererEnTete(*doc, {LigneTirets(), texte("stLeDate") + DateEtHeure(maintenant), LigneTirets(),
                             texte("stMessageVers") + destinataires, LigneTirets(), QStringLiteral("  "),
                             QStringLiteral(" ")});
        const QByteArray rtf = rtf::ecrire(*doc);
        ecrireMessage(m_compteur, rtf);
        ++m_compteur;
        sauverArbre();
        hide();
        SansInterruption([&] {
            ecrireFichiersAtomiques({{AvecBarreFichier(m_dossier) + QLatin1String(kFichierOups), rtf}});
        });
        QStringList lignes = lignesRtf(rtf);
        if (m_accuseMultiple->isChecked())
            lignes.prepend(QStringLiteral("ACCUSE"));
        lignes.prepend(destinataires);
        lignes.prepend(QStringLiteral("MULTIPLE"));
        lignes.prepend(je.machine);
        lignes.prepend(je.surnom);
        const QString trame = JoindreLignesCRLF(lignes);
        // One unreachable recipient does not stop the others.
        for (const QString& machine : std::as_const(machines)) {
            if (!servicesActifs())
                break;
            EnvoyerTexte(machine, trame);
        }
    });
    PosterMessage(principale, WM_FIN_ENVOI);
    if (servicesActifs()) {
        for (int i = 0; i < m_listeNom->count(); ++i)
            m_listeNom->item(i)->setCheckState(Qt::Unchecked);
        fermerFenetre();
    }
}

void TForm_chat::viderComposeurs() {
    m_accuse->setChecked(false);
    m_accuseMultiple->setChecked(false);
    TBarreFormat::Reinitialiser(*m_composeur);
    TBarreFormat::Reinitialiser(*m_composeurMultiple);
}

void TForm_chat::apresFermeture() {
    if (m_fermeture)
        return;
    oublierNouveaux();
    m_visu->clear();
    viderComposeurs();
    SansInterruption([this] { SauverFenetre(); });
    // What waited behind the message the user came to read shows now.
    m_principale.notifications().AlerteSuivante();
}

void TForm_chat::closeEvent(QCloseEvent* e) {
    apresFermeture();
    TForm_Bavardin::closeEvent(e);
}

// ---------------------------------------------------------------------------------------------
// Shutdown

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

void TForm_chat::arreterServeur() {
    for (int essai = 0; m_serveur->actif() && essai < 20; ++essai) {
        if (essai > 0)
            QThread::msleep(500);
        if (const QString erreur = m_serveur->desactiver(); !erreur.isEmpty())
            SansInterruption([&] {
                Contexte().EnregistrerAnomalie(DossierProgramme(), QStringLiteral("Chat"),
                                               QStringLiteral("ServerSocket.Close"), erreur);
            });
    }
    m_serveur->desactiver();
}

void TForm_chat::FermerMessagerie(bool conserver) {
    m_fermeture = true;
    arreterPointUDP();
    arreterServeur();
    SansInterruption([this] { SauverFenetre(); });
    m_presence->ViderConnectes();
    bool garder = conserver;
    SansInterruption([&] { garder = garder || reglages::ConserverMessagesChat.lire(); });
    if (garder) {
        sauverArbre();
    } else {
        SupprimerArbre(m_dossier);
        ViderCacheMessages(m_dossier);
    }
    m_accusesEnAttente.clear();
    m_multiples.clear();
    m_destinatairesMultiples.clear();
    hide();
}
