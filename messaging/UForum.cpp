#include "messaging/UForum.h"

#include "core/ULangageDefaut.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/UUtils.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QListWidget* liste(const char* nom, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QLatin1String(nom));
    l->setIconSize(QSize(16, 16));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

QString texte(const char* cle) {
    return TexteDe(QStringLiteral("Form_Forum"), QLatin1String(cle));
}

} // namespace

TForm_Forum::TForm_Forum(IPrincipale& principale, TPresence& presence, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_Forum"), parent), m_principale(principale), m_presence(presence) {
    EnregistrerTextesForum();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Forum Bavardin"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setMinimumSize(450, 340);

    auto* l = new QVBoxLayout(Client());
    l->setContentsMargins(2, 2, 2, 2);
    auto* separateur = new QSplitter(Qt::Horizontal, Client());
    separateur->setObjectName(QStringLiteral("Splitter_Forum"));
    m_lignes = liste("lv_Forum", separateur);
    m_participants = liste("lv_Blaireaux", separateur);
    m_participants->setMinimumWidth(80);
    separateur->addWidget(m_lignes);
    separateur->addWidget(m_participants);
    separateur->setStretchFactor(0, 1);
    separateur->setChildrenCollapsible(false);
    l->addWidget(separateur, 1);

    m_saisie = new QLineEdit(Client());
    m_saisie->setObjectName(QStringLiteral("Edit_LeMessage"));
    m_saisie->setMaxLength(kLongueurMax);
    l->addWidget(m_saisie);
    auto* boutons = new QHBoxLayout;
    auto* envoyer = new QPushButton(QStringLiteral("Envoyer"), Client());
    envoyer->setObjectName(QStringLiteral("Button_Envoyer"));
    auto* effacer = new QPushButton(QStringLiteral("Effacer"), Client());
    effacer->setObjectName(QStringLiteral("Button_Effacer"));
    auto* fermer = new QPushButton(QStringLiteral("Fermer"), Client());
    fermer->setObjectName(QStringLiteral("Button_Fermer"));
    boutons->addStretch();
    for (QPushButton* b : {envoyer, effacer, fermer}) {
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    l->addLayout(boutons);
    connect(envoyer, &QPushButton::clicked, this, &TForm_Forum::Envoyer);
    // Enter sends and goes no further: no default button takes it.
    connect(m_saisie, &QLineEdit::returnPressed, this, &TForm_Forum::Envoyer);
    connect(effacer, &QPushButton::clicked, m_lignes, &QListWidget::clear);
    connect(fermer, &QPushButton::clicked, this, &QWidget::close);

    m_dernier = new QLabel(this);
    m_dernier->setObjectName(QStringLiteral("_StatusBar_Dernier"));
    statusBar()->addWidget(m_dernier, 1);
    FormCreate();
    RestaurerFenetre();
    PanneauStatut()->setFixedWidth(60);
    m_dernier->setText(texte("stBienvenue"));
    SansInterruption([this] { m_presence.DiffuserOrdreForum(QStringLiteral("BONJOUR")); });
    PanneauStatut()->setText(LireSurnom());
    m_saisie->setFocus();
}

TForm_Forum::~TForm_Forum() = default;

void TForm_Forum::Envoyer() {
    QString ligne = m_saisie->text().left(kLongueurMax);
    // The comma separates the datagram's fields.
    ligne.replace(u',', u' ');
    SansInterruption([&] { m_presence.DiffuserOrdre(QStringLiteral("FORUM : ") + ligne); });
    m_saisie->clear();
}

QIcon TForm_Forum::icone(const QString& numero) const {
    const QList<QPixmap>& images = m_principale.personnages();
    bool ok = false;
    const int n = numero.trimmed().toInt(&ok);
    // A number that is none, or out of the list, shows the neutral person.
    return QIcon(images.value(ok && n >= 0 && n < images.size() ? n : 0));
}

void TForm_Forum::ajouterParticipant(const QString& surnom, const QString& image) {
    for (int i = 0; i < m_participants->count(); ++i)
        if (m_participants->item(i)->text() == surnom)
            return;
    m_participants->addItem(new QListWidgetItem(icone(image), surnom));
}

void TForm_Forum::ajouterLigne(const QString& ligne, const QString* image) {
    auto* item = new QListWidgetItem(ligne);
    if (image)
        item->setIcon(icone(*image));
    m_lignes->addItem(item);
    m_dernier->setText(ligne);
    m_lignes->setCurrentItem(item);
    m_lignes->scrollToBottom();
}

void TForm_Forum::TraiterForum(const ChampsDatagramme& c) {
    if (!m_ouvert)
        return;
    if (isMinimized())
        showNormal();
    if (c.F2 == QLatin1String("BONJOUR")) {
        ajouterParticipant(c.F3, c.F4);
        SansInterruption([this] { m_presence.DiffuserOrdreForum(QStringLiteral("BIENVENUE")); });
        ajouterLigne(texte("stConnexion") + c.F3 + QStringLiteral("  >>>"), nullptr);
    } else if (c.F2 == QLatin1String("GOODBYE")) {
        for (int i = m_participants->count() - 1; i >= 0; --i)
            if (m_participants->item(i)->text() == c.F3) {
                delete m_participants->takeItem(i);
                break;
            }
        ajouterLigne(texte("stDeconnexion") + c.F3 + QStringLiteral("  >>>"), nullptr);
    } else if (c.F2 == QLatin1String("BIENVENUE")) {
        ajouterParticipant(c.F3, c.F4);
    } else {
        ajouterLigne(c.F3 + QStringLiteral(" : ") + c.F1.mid(8), &c.F4);
    }
}

void TForm_Forum::closeEvent(QCloseEvent* e) {
    if (m_ouvert) {
        // Closed from here on: a datagram handled before the main window hears of it stays out.
        m_ouvert = false;
        SansInterruption([this] { SauverFenetre(); });
        SansInterruption([this] { m_presence.DiffuserOrdreForum(QStringLiteral("GOODBYE")); });
        PosterMessage(m_principale.cibleMessages(), WM_FIN_FORUM);
    }
    TForm_Bavardin::closeEvent(e);
}
