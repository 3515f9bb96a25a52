/*
 * Builds the phone directory window over an Annuaire it holds and shows the current tab's entries
 * through a model of positions. The constructor reads the public file on a worker while it reads
 * the store and builds the controls, then joins the two. Selecting a row copies its fields into
 * the edits and remembers the entry's position; the buttons then add, change or delete through the
 * directory and rebuild the rows. A CSV import reads on a QThread into a LectureImport the window
 * owns, is applied on the user-interface thread, and the old entries are freed on another thread;
 * closing waits for any import, then stores the private entries.
 */
#include "directory/UTelephone.h"

#include "core/Erreurs.h"
#include "shell/base/Boites.h"
#include "shell/base/Controles.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabBar>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The window's name, passed to its base; Onglet::Textes translates its captions under the same
// name.
constexpr char kFenetre[] = "Form_Telephone";

// The entry form's labels and the list's column captions, in the order of kChampsFiche.
struct TexteChamp {
    const char* edit;
    const char* label;
    const char16_t* libelle;
    const char16_t* colonne;
};
// Entry i here goes with kChampsFiche[i]: the edits, the model's columns and champs() all index
// both tables by the same i.
constexpr std::array<TexteChamp, 10> kTextes{{
    {"Edit_Nom", "Label_Nom", u"Nom :", u"Nom"},
    {"Edit_Prenom", "Label_Prenom", u"Prénom :", u"Prénom"},
    {"Edit_Numero", "Label_Numero", u"Numéro personnel :", u"Téléphone personnel"},
    {"Edit_NumeroPro", "Label_NumeroPro", u"Numéro professionnel :", u"Téléphone professionnel"},
    {"Edit_NumeroPortable", "Label_NumeroPortable", u"Numéro portable :", u"Téléphone portable"},
    {"Edit_Adresse", "Label_Adresse", u"Adresse :", u"Adresse"},
    {"Edit_CodePostal", "Label_CodePostal", u"Code postal :", u"Code postal"},
    {"Edit_Ville", "Label_Ville", u"Ville :", u"Ville"},
    {"Edit_EMail", "Label_EMail", u"E-Mail :", u"EMail"},
    {"Edit_WWW", "Label_WWW", u"Site web :", u"WWW"},
}};

// The window's two pictures: a person for a private entry, a globe for a public one.
QIcon icone(bool publique) {
    // Each picture is drawn at 16 by 16 on a transparent pixmap rather than loaded.
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    if (publique) {
        p.setPen(QPen(QColor(0, 90, 160), 1.2));
        p.setBrush(QColor(150, 200, 240));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 110, 30));
        p.drawEllipse(QRectF(5, 1, 6, 6));
        QPainterPath corps;
        corps.addRoundedRect(QRectF(2, 8, 12, 7), 3, 3);
        p.drawPath(corps);
    }
    return QIcon(px);
}

} // namespace

// The rows of the current tab: positions into the directory, read when the view asks, so that
// 20,000 rows cost no more than the few on screen.
class ModeleTelephone final : public QAbstractTableModel {
public:
    ModeleTelephone(const Annuaire& annuaire, QObject* parent)
        : QAbstractTableModel(parent), m_annuaire(annuaire), m_prive(icone(false)), m_public(icone(true)) {}

    // A reset rather than row signals: the whole list of positions changes at each tab change or
    // edit.
    void afficher(QList<qsizetype> positions) {
        beginResetModel();
        m_positions = std::move(positions);
        endResetModel();
    }
    // A row past the list gives -1, which callers read as no entry.
    qsizetype position(int ligne) const { return m_positions.value(ligne, -1); }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_positions.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(kChampsFiche.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Each cell reads its entry on demand; column c shows kChampsFiche[c], and only column 0
        // carries the person or globe picture.
        if (!index.isValid() || index.row() >= m_positions.size())
            return {};
        const FicheTelephone& f = m_annuaire.fiche(m_positions[index.row()]);
        if (role == Qt::DisplayRole)
            return f.*kChampsFiche[size_t(index.column())].membre;
        if (role == Qt::DecorationRole && index.column() == 0)
            return f.origine == Origine::Public ? m_public : m_prive;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < int(kTextes.size()))
            return QString::fromUtf16(kTextes[size_t(section)].colonne);
        return {};
    }

private:
    const Annuaire& m_annuaire;
    QIcon m_prive, m_public;
    QList<qsizetype> m_positions;
};

TForm_Telephone::TForm_Telephone(IPrincipale& principale, QWidget* parent)
    : TForm_Bavardin(QLatin1String(kFenetre), parent), m_principale(principale) {
    // The public file is read on a worker while the store is read and the controls are built:
    // on a large directory each takes about half the opening.
    QString publique;
    // The file name is taken on this thread before the worker starts, and the worker's lambda gets
    // its own copy of it.
    SansInterruption([&] { publique = m_annuaire.fichierPublicEnUsage(); });
    // std::launch::async forces a new thread; publics.get() further down waits for it, so the
    // store and the file are read at the same time.
    std::future<Annuaire::LecturePublics> publics =
        std::async(std::launch::async, [publique] { return Annuaire::lirePublics(publique); });

    // The window deletes itself once closed, so closeEvent is its last chance to store.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Bavardin - Téléphone"));
    setMinimumSize(485, 580);
    resize(640, 580);

    auto* l = new QVBoxLayout(Client());
    m_onglets = nomme(new QTabBar(Client()), "TabControl_Telephone");
    m_onglets->setExpanding(false);
    m_onglets->setUsesScrollButtons(true);
    for (const QString& t : Onglet::Textes())
        m_onglets->addTab(t);
    l->addWidget(m_onglets);

    m_liste = nomme(new QTreeView(Client()), "ListView_telephone");
    m_modele = new ModeleTelephone(m_annuaire, this);
    m_liste->setModel(m_modele);
    m_liste->setRootIsDecorated(false);
    m_liste->setUniformRowHeights(true);
    m_liste->setSelectionMode(QAbstractItemView::SingleSelection);
    m_liste->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_liste->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_liste->setAllColumnsShowFocus(true);
    m_liste->header()->setStretchLastSection(false);
    m_liste->header()->setDefaultSectionSize(110);
    m_liste->setContextMenuPolicy(Qt::CustomContextMenu);
    l->addWidget(m_liste, 1);

    m_menu = nomme(new QMenu(this), "PopupMenu_Telephone");
    m_importer = nomme(m_menu->addAction(QStringLiteral("Importer au format CSV")), "Importer1");

    auto* grille = new QGridLayout;
    for (size_t i = 0; i < kTextes.size(); ++i) {
        auto* label = nomme(new QLabel(QString::fromUtf16(kTextes[i].libelle), Client()), kTextes[i].label);
        m_champs[i] = nomme(new QLineEdit(Client()), kTextes[i].edit);
        label->setBuddy(m_champs[i]);
        // Names and numbers on the left, the address on the right.
        const int ligne = int(i % 5), colonne = int(i / 5) * 2;
        grille->addWidget(label, ligne, colonne);
        grille->addWidget(m_champs[i], ligne, colonne + 1);
    }
    // Only the edit columns grow with the window; the labels keep their width.
    grille->setColumnStretch(1, 1);
    grille->setColumnStretch(3, 1);
    l->addLayout(grille);

    auto* boutons = new QHBoxLayout;
    // Each button is named, connected to its handler and added in turn; Fermer comes after the
    // stretch, at the right.
    auto bouton = [&](const char* nom, const char* texte, void (TForm_Telephone::*clic)()) {
        auto* b = nomme(new QPushButton(QString::fromUtf8(texte), Client()), nom);
        connect(b, &QPushButton::clicked, this, clic);
        boutons->addWidget(b);
        return b;
    };
    bouton("Button_TelephoneAjouter", "Ajouter", &TForm_Telephone::Button_TelephoneAjouterClick);
    bouton("Button_TelephoneModifier", "Modifier", &TForm_Telephone::Button_TelephoneModifierClick);
    bouton("Button_TelephoneSupprimer", "Supprimer", &TForm_Telephone::Button_TelephoneSupprimerClick);
    boutons->addStretch();
    bouton("Button_TelephoneFermer", "Fermer", &TForm_Telephone::Button_TelephoneFermerClick);
    l->addLayout(boutons);

    connect(m_onglets, &QTabBar::currentChanged, this, &TForm_Telephone::TabControl_TelephoneChange);
    connect(m_liste->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TForm_Telephone::ListView_telephoneChange);
    connect(m_liste, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_liste->viewport()->mapToGlobal(p)); });
    connect(m_importer, &QAction::triggered, this, &TForm_Telephone::Importer1Click);

    // A window-modal dialog without a nested event loop: when the window goes (the program's
    // stop), its dialog goes with it and nothing is imported.
    m_choixFichier = [](QWidget* parent, std::function<void(const QString&)> choisi) {
        auto* choix = new QFileDialog(parent, QStringLiteral("Importer au format CSV"));
        choix->setObjectName(QStringLiteral("_ChoixCsv"));
        choix->setAttribute(Qt::WA_DeleteOnClose);
        choix->setFileMode(QFileDialog::ExistingFile);
        choix->setDefaultSuffix(QStringLiteral("csv"));
        choix->setNameFilters({QStringLiteral("Fichiers csv (*.csv *.CSV)"),
                               QStringLiteral("Fichiers texte (*.txt *.TXT)"), QStringLiteral("Tous (*)")});
        // The callback runs only when a file is accepted; the dialog deletes itself when it closes
        // either way.
        QObject::connect(choix, &QFileDialog::fileSelected, choix, std::move(choisi));
        choix->open();
    };

    // FormCreate runs before any entry is loaded, while the worker may still be reading the public
    // file.
    FormCreate();
    // A damaged store or an unreadable public file must not keep the window from opening.
    std::optional<QString> erreur;
    try {
        m_annuaire.ChargerSansPublics();
        // Set only after a complete read: closeEvent stores the private entries only when this is
        // true.
        m_privesLus = true;
    } catch (const EBavardin& e) {
        // Storing at close what could not be read would erase the private entries.
        erreur =
            e.message() + QStringLiteral("\nLes entrées privées n'ont pas pu être lues : elles ne seront "
                                         "pas réécrites à la fermeture.");
    }
    // get() waits for the worker; a failed public read appends nothing and its message is the one
    // shown.
    if (std::optional<QString> e = m_annuaire.ajouterPublics(publics.get()))
        erreur = e;
    RestaurerFenetre();
    TabControl_TelephoneChange();
    if (erreur)
        BoiteNonModale(this, QMessageBox::Warning, *erreur, QStringLiteral("_BoiteErreurAnnuaire"));
}

TForm_Telephone::~TForm_Telephone() {
    // Only when destroyed without a close: the worker must not outlive what it writes into.
    if (m_import)
        m_import->wait();
    // The view outlives the directory its rows point into (children go last): no rows left.
    m_modele->afficher({});
}

void TForm_Telephone::FermerAnnuaire() {
    close();
}

FicheTelephone TForm_Telephone::champs() const {
    FicheTelephone f;
    for (size_t i = 0; i < kChampsFiche.size(); ++i)
        f.*kChampsFiche[i].membre = m_champs[i]->text();
    return f;
}

void TForm_Telephone::viderChamps() {
    for (QLineEdit* e : m_champs)
        e->clear();
}

qsizetype TForm_Telephone::ligneSelectionnee() const {
    const QModelIndexList lignes = m_liste->selectionModel()->selectedRows();
    // The row's position in the directory, not in the view: the model maps one to the other.
    return lignes.isEmpty() ? -1 : m_modele->position(lignes.constFirst().row());
}

void TForm_Telephone::TabControl_TelephoneChange() {
    // currentIndex() is -1 when there is no tab, which Onglet::numero turns into Tous.
    m_modele->afficher(m_annuaire.FiltrerOnglet(Onglet::numero(m_onglets->currentIndex())));
    // The rows were rebuilt: no row is selected, and positions may have moved.
    m_ficheCourante = -1;
}

void TForm_Telephone::ListView_telephoneChange() {
    const qsizetype position = ligneSelectionnee();
    if (position < 0) {
        m_ficheCourante = -1;
        return;
    }
    const FicheTelephone& ligne = m_annuaire.fiche(position);
    // The first entry equal in fields and origin: of two identical entries, the earlier one is the
    // one changed or deleted.
    m_ficheCourante = m_annuaire.LocaliserFiche(ligne);
    for (size_t i = 0; i < kChampsFiche.size(); ++i)
        m_champs[i]->setText(ligne.*kChampsFiche[i].membre);
}

void TForm_Telephone::Button_TelephoneAjouterClick() {
    // On an empty name the edits keep their text and the rows are not rebuilt.
    if (!m_annuaire.Ajouter(champs()))
        return;
    viderChamps();
    TabControl_TelephoneChange();
}

void TForm_Telephone::Button_TelephoneModifierClick() {
    const qsizetype ligne = ligneSelectionnee();
    // The selected row's origin is checked here and again by Modifier; m_ficheCourante is -1 after
    // any rebuild until a row is picked.
    if (ligne < 0 || m_annuaire.fiche(ligne).origine == Origine::Public || m_ficheCourante < 0)
        return;
    m_annuaire.Modifier(m_ficheCourante, champs());
    TabControl_TelephoneChange();
}

void TForm_Telephone::Button_TelephoneSupprimerClick() {
    const qsizetype ligne = ligneSelectionnee();
    if (ligne < 0 || m_annuaire.fiche(ligne).origine == Origine::Public)
        return;
    // The rows are rebuilt even when nothing was deleted, which also clears m_ficheCourante.
    if (m_ficheCourante >= 0)
        m_annuaire.Supprimer(m_ficheCourante);
    TabControl_TelephoneChange();
}

void TForm_Telephone::Button_TelephoneFermerClick() {
    close();
}

void TForm_Telephone::Importer1Click() {
    // No second import while one runs, and none once the window is closing.
    if (m_import || m_ferme || !m_choixFichier)
        return;
    m_choixFichier(this, [this](const QString& fichier) {
        if (!fichier.isEmpty())
            ImporterCSV(fichier);
    });
}

void TForm_Telephone::ImporterCSV(const QString& fichier) {
    // Checked again: the chooser is window-modal without its own loop, so an import may have
    // started or the window closed before the file comes back.
    if (m_import || m_ferme)
        return;
    QString publique;
    SansInterruption([&] { publique = m_annuaire.fichierPublicEnUsage(); });
    // A fresh result each time; the thread writes only into it and reads no member or setting.
    m_lecture = std::make_unique<Annuaire::LectureImport>();
    // The window outlives the thread (its close and its destructor wait for it).
    Annuaire::LectureImport* lecture = m_lecture.get();
    m_import =
        QThread::create([lecture, fichier, publique] { *lecture = Annuaire::lireImport(fichier, publique); });
    m_import->setObjectName(QStringLiteral("ImportCsv"));
    // finished is emitted on the worker, so finImport runs later on the window's thread;
    // deleteLater frees the QThread object itself.
    connect(m_import, &QThread::finished, this, &TForm_Telephone::finImport);
    connect(m_import, &QThread::finished, m_import, &QObject::deleteLater);

    // The entries must not change under the import; a short one shows no progress at all.
    Client()->setEnabled(false);
    // A range of 0 to 0 makes the dialog a busy bar; with no cancel button the read cannot be
    // stopped.
    m_progression = nomme(
        new QProgressDialog(QStringLiteral("Importation du fichier CSV en cours…"), QString(), 0, 0, this),
        "_ProgressionImport");
    m_progression->setWindowTitle(QStringLiteral("Bavardin - Téléphone"));
    m_progression->setCancelButton(nullptr);
    m_progression->setAutoClose(false);
    m_progression->setAutoReset(false);
    m_progression->setMinimumDuration(0);
    m_progression->hide();
    // The timer has the dialog as its context, so deleting it in finImport before 300 ms cancels
    // the show.
    QTimer::singleShot(300, m_progression, &QWidget::show);
    m_import->start();
}

void TForm_Telephone::finImport() {
    // Reached once: by the thread's end, or by the close that waited for it.
    if (!m_lecture)
        return;
    // Taking m_lecture makes any second call return at the top, so the queued finished after a
    // close does nothing.
    std::unique_ptr<Annuaire::LectureImport> lecture = std::move(m_lecture);
    // The QThread deletes itself through deleteLater; only the pointer is cleared here.
    m_import = nullptr;
    delete m_progression;
    m_progression = nullptr;
    Client()->setEnabled(true);

    // appliquerImport swaps the read entries in and leaves the previous ones in lecture.
    const std::optional<QString> erreur = m_annuaire.appliquerImport(*lecture);
    TabControl_TelephoneChange();
    // The previous entries are freed on another thread; assigning over the future first waits for
    // any earlier release, since a future from std::async blocks when its state is let go.
    m_liberation = std::async(std::launch::async, [l = std::move(lecture)]() mutable { l.reset(); });
    // No box once closing: closeEvent shows its own after storing.
    if (erreur && !m_ferme)
        BoiteNonModale(this, QMessageBox::Warning, *erreur, QStringLiteral("_BoiteErreurImport"));
    emit importTermine();
}

void TForm_Telephone::closeEvent(QCloseEvent* e) {
    // A second close skips the storing and only reaches the base.
    if (!m_ferme) {
        m_ferme = true;
        // An import asked for is part of the session: let it end, then store it.
        if (m_import) {
            m_import->wait();
            // Called directly because the queued call from finished would come too late; that call
            // later finds m_lecture empty.
            finImport();
        }
        std::optional<QString> erreur;
        try {
            // A store that could not be read is never overwritten.
            if (m_privesLus)
                erreur = m_annuaire.SauverAnnuaire();
        } catch (const EBavardin& err) {
            erreur = err.message();
        }
        SansInterruption([this] { SauverFenetre(); });
        // The main window is told through a posted message, so it handles the end after this event
        // returns.
        PosterMessage(m_principale.cibleMessages(), WM_FIN_TELEPHONE);
        // Told once the main window knows the directory is closed; the box holds nothing up.
        if (erreur)
            BoiteNonModale(nullptr, QMessageBox::Warning,
                           QStringLiteral("L'annuaire n'a pas pu être enregistré entièrement :\n") + *erreur,
                           QStringLiteral("_BoiteErreurAnnuaire"));
    }
    TForm_Bavardin::closeEvent(e);
}
