#include "mail/UMessageriePop.h"

#include "core/Reglages.h"
#include "core/o_Fonctions.h"
#include "mail/PiecesJointes.h"
#include "preferences/Preferences.h"
#include "shell/base/Boites.h"
#include "shell/base/Bureau.h"
#include "shell/base/Controles.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/Notifications.h"
#include "shell/base/RapportErreur.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace r = reglages;

namespace {

// The HTML page of a mail: nothing is ever loaded, from the network or from the disk, and only
// web and mail links leave, through the desktop.
class TPageHtml final : public QTextBrowser {
public:
    explicit TPageHtml(IBureau& bureau, QWidget* parent) : QTextBrowser(parent) {
        setOpenLinks(false);
        setOpenExternalLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [&bureau](const QUrl& url) {
            const QString schema = url.scheme().toLower();
            if (schema == QLatin1String("http") || schema == QLatin1String("https") ||
                schema == QLatin1String("mailto"))
                bureau.OuvrirAdresse(url.toString());
        });
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The desktop's icon for a file name, found by its type, without any file.
QIcon iconeDe(const QString& nom) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(nom, QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(
        type.iconName(),
        QIcon::fromTheme(type.genericIconName(), QIcon::fromTheme(QStringLiteral("text-x-generic"))));
}

QLineEdit* champ(QWidget* parent, const char* nom) {
    auto* e = nomme(new QLineEdit(parent), nom);
    e->setReadOnly(true);
    return e;
}

// The key under which a message's attachments are kept apart from every other message's.
QByteArray cleDe(const EnteteMessage& e) {
    if (!e.uid.isEmpty())
        return e.uid;
    return (QString::number(e.numero) + u'\n' + e.expediteur + u'\n' + e.sujet + u'\n' + e.date).toUtf8();
}

} // namespace

TForm_MessageriePop::TForm_MessageriePop(IPrincipale& principale, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_MessageriePop"), parent), m_principale(principale),
      m_messagerie(DossierProgramme()) {
    setWindowTitle(QStringLiteral("Bavardin - Messagerie"));
    setMinimumSize(512, 395);

    auto* l = new QVBoxLayout(Client());
    auto* separation = new QSplitter(Qt::Vertical, Client());
    m_liste = nomme(new QTreeWidget(separation), "ListView_Entete");
    m_liste->setRootIsDecorated(false);
    m_liste->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_liste->setHeaderLabels({QStringLiteral("Expediteur"), QStringLiteral("Sujet"), QStringLiteral("Taille"),
                              QStringLiteral("Date")});
    for (const auto& [colonne, largeur] : {std::pair{0, 200}, {1, 300}, {2, 90}, {3, 100}})
        m_liste->setColumnWidth(colonne, largeur);

    auto* detail = new QWidget(separation);
    auto* d = new QVBoxLayout(detail);
    d->setContentsMargins(0, 0, 0, 0);
    auto* champs = new QFormLayout;
    m_de = champ(detail, "Edit_FROM");
    m_vers = champ(detail, "Edit_Vers");
    m_sujet = champ(detail, "Edit_SUJET");
    champs->addRow(nomme(new QLabel(QStringLiteral("De :"), detail), "Label_De"), m_de);
    champs->addRow(nomme(new QLabel(QStringLiteral("Vers :"), detail), "Label_Vers"), m_vers);
    champs->addRow(nomme(new QLabel(QStringLiteral("Sujet :"), detail), "Label_Sujet"), m_sujet);
    d->addLayout(champs);
    auto* contenu = new QHBoxLayout;
    m_pages = new QStackedWidget(detail);
    m_texte = nomme(new QPlainTextEdit(m_pages), "Memo_CORPS");
    m_texte->setReadOnly(true);
    m_html = nomme(new TPageHtml(principale.bureau(), m_pages), "WebBrowser");
    m_pages->addWidget(m_texte);
    m_pages->addWidget(m_html);
    contenu->addWidget(m_pages, 3);
    auto* pieces = new QVBoxLayout;
    pieces->addWidget(
        nomme(new QLabel(QStringLiteral("Fichier(s) attaché(s)"), detail), "Label_FichierAttache"));
    m_pieces = nomme(new QListWidget(detail), "ListView_FichierAttache");
    m_pieces->setIconSize(QSize(16, 16));
    pieces->addWidget(m_pieces);
    contenu->addLayout(pieces, 1);
    d->addLayout(contenu, 1);
    separation->addWidget(m_liste);
    separation->addWidget(detail);
    l->addWidget(separation, 1);

    auto* bas = new QHBoxLayout;
    m_voir = nomme(new QCheckBox(QStringLiteral("Voir le contenu du message"), Client()),
                   "CheckBox_VoirContenuDuMessage");
    bas->addWidget(m_voir);
    bas->addStretch();
    QPushButton* supprimer = bouton(Client(), "Button_SupprimerMail", "Supprimer");
    QPushButton* lire = bouton(Client(), "Button_LireCourrier", "Lire courrier");
    QPushButton* effacer = bouton(Client(), "Button_EffacerListe", "Effacer");
    QPushButton* fermer = bouton(Client(), "Button_FermerLireMail", "Fermer");
    for (QPushButton* b : {supprimer, lire, effacer, fermer})
        bas->addWidget(b);
    l->addLayout(bas);

    connect(m_liste, &QTreeWidget::itemClicked, this, &TForm_MessageriePop::ListView_EnteteClick);
    connect(m_pieces, &QListWidget::itemDoubleClicked, this,
            &TForm_MessageriePop::ListView_FichierAttacheDblClick);
    connect(supprimer, &QPushButton::clicked, this, &TForm_MessageriePop::Button_SupprimerMailClick);
    connect(lire, &QPushButton::clicked, this, &TForm_MessageriePop::Button_LireCourrierClick);
    connect(effacer, &QPushButton::clicked, this, &TForm_MessageriePop::Button_EffacerListeClick);
    connect(fermer, &QPushButton::clicked, this, &TForm_MessageriePop::Button_FermerLireMailClick);
    connect(m_voir, &QCheckBox::clicked, this,
            [](bool coche) { SansInterruption([&] { r::CheckBox_VoirContenuDuMessage.ecrire(coche); }); });
    connect(&m_minuterie, &QTimer::timeout, this, &TForm_MessageriePop::Timer_MessageriePopTimer);
    connect(&m_messagerie, &TMessagerie::occupation, this,
            [this](bool occupee) { m_principale.notifications().ChangerIcone(occupee ? 11 : 9); });

    // 1. Translation, geometry.
    FormCreate();
    RestaurerFenetre();
    // 2. The pace from the settings.
    SansInterruption([this] { reglerMinuterie(false); });
    // 5. The attachments' folder.
    SansInterruption([] { DossierPiecesJointes(); });
    // 6.
    SansInterruption([this] { m_voir->setChecked(r::CheckBox_VoirContenuDuMessage.lire()); });
}

TForm_MessageriePop::~TForm_MessageriePop() = default;

void TForm_MessageriePop::reglerMinuterie(bool fenetreOuverte) {
    if (!r::Edit_NomServeur.lire().trimmed().isEmpty())
        m_messagerie.preparerChiffrement();
    m_minuterie.setInterval(MinutesMessagerie(r::Edit_MessagerieTemps.lire()) * 60000);
    // The pace stays stopped while the window is open.
    if (r::CheckBox_FrequenceVerification.lire() && !fenetreOuverte)
        m_minuterie.start();
    else
        m_minuterie.stop();
}

void TForm_MessageriePop::VerifierBoite(std::function<void(qint64)> fin) {
    m_minuterie.stop();
    m_messagerie.verifier([this, fin](std::optional<qint64> nombre, const QList<EnteteMessage>& entetes) {
        if (nombre) {
            m_entetes = entetes;
            m_liste->clear();
            // All rows in one insertion: a thousand single ones would each lay the view out.
            QList<QTreeWidgetItem*> lignes;
            lignes.reserve(entetes.size());
            for (const EnteteMessage& e : entetes)
                lignes << new QTreeWidgetItem({e.expediteur, e.sujet, e.taille, e.date});
            m_liste->addTopLevelItems(lignes);
        }
        SansInterruption([this] { reglerMinuterie(isVisible()); });
        if (fin)
            fin(nombre.value_or(0));
    });
}

void TForm_MessageriePop::Timer_MessageriePopTimer() {
    if (r::Edit_NomServeur.lire().trimmed().isEmpty())
        return;
    VerifierBoite([this](qint64 n) {
        if (n == 0)
            return;
        TNotifications& alertes = m_principale.notifications();
        alertes.TexteAlerte = TexteMails(n);
        alertes.AjouterAlerte(1);
    });
}

void TForm_MessageriePop::AfficherMessagerie() {
    m_minuterie.stop();
    m_html->clear();
    show();
    raise();
    activateWindow();
}

void TForm_MessageriePop::viderDetail() {
    m_de->clear();
    m_vers->clear();
    m_sujet->clear();
    m_texte->clear();
    m_pieces->clear();
}

void TForm_MessageriePop::ListView_EnteteClick() {
    const int ligne = m_liste->indexOfTopLevelItem(m_liste->currentItem());
    if (!m_voir->isChecked() || ligne < 0 || ligne >= m_entetes.size())
        return;
    m_texte->clear();
    m_pages->setCurrentWidget(m_texte);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const EnteteMessage entete = m_entetes[ligne];
    m_messagerie.lire(entete, [this, entete](std::optional<MessageLu> message, const QString&) {
        QApplication::restoreOverrideCursor();
        viderDetail();
        m_entete = entete;
        m_message = message ? std::move(message) : MessageLu{};
        montrer(*m_message);
    });
}

void TForm_MessageriePop::montrer(const MessageLu& m) {
    m_de->setText(NomAffiche(m));
    m_vers->setText((m.destinataires + u' ' + m.copies).trimmed());
    m_sujet->setText(m.sujet);
    bool texte = false;
    QString html;
    for (const PartieMessage& p : m.parties) {
        if (p.pieceJointe) {
            const QString nom = NomPieceJointe(p.nomFichier);
            m_pieces->addItem(new QListWidgetItem(iconeDe(nom), nom));
            continue;
        }
        m_texte->setPlainText(p.texte);
        if (p.typeContenu.contains(QLatin1String("text/plain")))
            texte = true;
        else
            html = p.texte;
    }
    if (texte || html.isEmpty()) {
        m_pages->setCurrentWidget(m_texte);
        return;
    }
    // The page file is only a record of what was shown.
    SansInterruption([&] {
        if (const std::optional<QString> dossier = DossierPiecesJointes())
            ecrireFichiersAtomiques(
                {{QDir(*dossier).filePath(QStringLiteral("glouglou.html")), html.toUtf8()}});
    });
    m_html->setHtml(html);
    m_pages->setCurrentWidget(m_html);
}

void TForm_MessageriePop::ListView_FichierAttacheDblClick() {
    const QListWidgetItem* piece = m_pieces->currentItem();
    if (!m_liste->currentItem() || !piece || !m_message)
        return;
    if (m_pieces->row(piece) >= m_message->parties.size()) {
        BoiteNonModale(this, QMessageBox::Information, QStringLiteral("index inconnu"));
        return;
    }
    for (const PartieMessage& p : std::as_const(m_message->parties)) {
        if (!p.pieceJointe || NomPieceJointe(p.nomFichier) != piece->text())
            continue;
        QString raison;
        const std::optional<QString> dossier = DossierPiecesJointes(&raison);
        if (!dossier) {
            RapportErreur(QStringLiteral("Impossible d'ouvrir la pièce jointe : %1.").arg(raison));
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        SansInterruption([&] {
            m_principale.bureau().Ouvrir(
                EnregistrerPieceJointe(*dossier, cleDe(m_entete), p.nomFichier, p.octets));
        });
        QApplication::restoreOverrideCursor();
        return;
    }
}

void TForm_MessageriePop::Button_SupprimerMailClick() {
    QList<EnteteMessage> choisis;
    for (int i = m_liste->topLevelItemCount() - 1; i >= 0; --i)
        if (m_liste->topLevelItem(i)->isSelected() && i < m_entetes.size())
            choisis << m_entetes[i];
    if (choisis.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_messagerie.supprimer(choisis, [this](const QList<EnteteMessage>& partis, const QString& erreur) {
        QApplication::restoreOverrideCursor();
        if (!erreur.isEmpty())
            BoiteNonModale(this, QMessageBox::Warning, erreur, QStringLiteral("_BoiteSuppression"));
        if (partis.isEmpty())
            return;
        viderDetail();
        // The rows of the deleted messages go, from the bottom up.
        for (int i = int(m_entetes.size()) - 1; i >= 0; --i)
            if (partis.contains(m_entetes[i])) {
                m_entetes.removeAt(i);
                delete m_liste->takeTopLevelItem(i);
            }
    });
}

void TForm_MessageriePop::Button_LireCourrierClick() {
    viderDetail();
    SansInterruption([this] {
        const QString programme = r::Edit_ProgrammeMessagerie.lire();
        if (!programme.isEmpty() && QFileInfo(programme).isFile())
            m_principale.bureau().Ouvrir(programme);
    });
    close();
}

void TForm_MessageriePop::Button_EffacerListeClick() {
    viderDetail();
    m_html->clear();
    m_liste->clear();
    m_entetes.clear();
    m_message.reset();
}

void TForm_MessageriePop::Button_FermerLireMailClick() {
    viderDetail();
    close();
}

void TForm_MessageriePop::closeEvent(QCloseEvent* e) {
    m_html->clear();
    TForm_Bavardin::closeEvent(e);
    if (m_enFermeture)
        return;
    SansInterruption([this] { reglerMinuterie(false); });
    m_principale.notifications().AlerteSuivante();
}

void TForm_MessageriePop::ArreterMessagerie() {
    m_enFermeture = true;
    m_minuterie.stop();
    m_messagerie.arreter();
    // The attachments opened in this run go; one still open elsewhere does not stop the end.
    if (const std::optional<QString> dossier = DossierPiecesJointes()) {
        QDir d(*dossier);
        for (const QFileInfo& f :
             d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (f.isDir() && !f.isSymLink())
                QDir(f.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(f.absoluteFilePath());
        }
    }
    SansInterruption([this] { SauverFenetre(); });
    close();
}
