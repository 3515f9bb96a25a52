/*
 * Builds the about window and runs the machine examination behind it. The constructor lays out a
 * star-field panel, the program's name and version, and memory figures read once from
 * LireEtatMemoire. It also adds a read-only memo and two buttons that stay disabled until the
 * examination ends. On the first show, demarrerExamen copies what the screens say on the interface
 * thread into a TSysInfoThread. The thread's queued rapportPret signal fills the memo, and its
 * finished signal reaches examenTermine, which releases the thread, enables the buttons and clears
 * m_enCours, the flag closeEvent checks before letting the window close. Exporter saves the memo's
 * lines to a file chosen in a non-blocking save dialog.
 */
#include "accessories/UApropos.h"

#include "accessories/USysInfoThread.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "shell/base/Controles.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MessagesPostes.h"
#include "shell/base/RapportErreur.h"
#include "shell/base/UUtils.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace r = reglages;

namespace {

// The star field: stars fly out of the panel's centre, wherever the panel's size puts it. It
// moves only while shown.
class TEtoiles final : public QWidget {
public:
    // Each star starts at a random depth, so the field is full from the first frame rather than
    // all stars leaving the centre together.
    explicit TEtoiles(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("_LightSpeed1"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(120, 120);
        for (auto& e : m_etoiles)
            placer(e, true);
        // Each 40 ms tick brings every star 0.02 nearer. A star reborn at depth 1.0 reaches the
        // 0.05 limit after 48 ticks (1 − 48 × 0.02 = 0.04), about 1.9 s, and is then placed again
        // at the far end.
        m_pas.setInterval(40);
        connect(&m_pas, &QTimer::timeout, this, [this] {
            for (auto& e : m_etoiles) {
                e.z -= 0.02;
                if (e.z <= 0.05)
                    placer(e, false);
            }
            update();
        });
    }

protected:
    // The timer runs only between show and hide, so a hidden about box does no repainting.
    void showEvent(QShowEvent*) override { m_pas.start(); }
    void hideEvent(QHideEvent*) override { m_pas.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The whole rectangle is filled black on every paint, which is what allows
        // WA_OpaquePaintEvent in the constructor.
        p.fillRect(rect(), Qt::black);
        const QPointF centre = QRectF(rect()).center();
        const double echelle = std::min(width(), height()) / 2.0;
        for (const auto& e : m_etoiles) {
            // Perspective projection: the offset grows as depth falls. In a 200×120 panel the
            // scale is 60, so a star at x = 0.5, z = 0.5 is drawn 60 px right of the centre.
            // Points that land outside the panel are simply not seen.
            const QPointF pt = centre + QPointF(e.x, e.y) * (echelle / e.z);
            // Brightness rises as the star nears: z = 1.0 gives 255 × 0.2 = 51, and z = 0.1 gives
            // 255 × 0.9 ≈ 229. The clamp keeps far stars from going fully black.
            const int gris = int(255 * std::clamp(1.0 - e.z, 0.2, 1.0));
            p.setPen(QColor(gris, gris, gris));
            p.drawPoint(pt);
            // Stars closer than 0.3 are drawn two pixels wide so they look bigger as they pass.
            if (e.z < 0.3)
                p.drawPoint(pt + QPointF(1, 0));
        }
    }

private:
    struct Etoile {
        double x = 0, y = 0, z = 1;
    };
    // With partout the depth is drawn from [0.05, 1.05), which spreads the initial field.
    // Otherwise a reborn star restarts at the back, at 1.0.
    void placer(Etoile& e, bool partout) {
        QRandomGenerator* g = QRandomGenerator::global();
        e.x = g->generateDouble() * 2 - 1;
        e.y = g->generateDouble() * 2 - 1;
        e.z = partout ? 0.05 + g->generateDouble() : 1.0;
    }
    std::array<Etoile, 150> m_etoiles;
    QTimer m_pas;
};

} // namespace

TForm_aide::TForm_aide(IPrincipale& principale, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_aide"), parent), m_principale(principale) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("A propos d'Bavardin"));

    auto* grille = new QGridLayout(Client());
    auto* panneau = nomme(new QWidget(Client()), "_Panel_Etoiles");
    auto* l = new QVBoxLayout(panneau);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new TEtoiles(panneau));
    grille->addWidget(panneau, 0, 0);

    auto* droite = new QVBoxLayout;
    auto* nom = nomme(new QLabel(QStringLiteral("Bavardin"), Client()), "_Label_Nom");
    QFont arial(QStringLiteral("Arial"), 36, QFont::Bold);
    nom->setFont(arial);
    droite->addWidget(nom);
    auto* version = nomme(new QLabel(VersionProgramme(), Client()), "_Label_Version");
    droite->addWidget(version);
    droite->addWidget(
        nomme(new QLabel(QStringLiteral("Application de communication"), Client()), "Label_Titre1"));
    auto* trait = nomme(new QFrame(Client()), "_Bevel1");
    trait->setFrameShape(QFrame::HLine);
    trait->setFrameShadow(QFrame::Sunken);
    droite->addWidget(trait);
    // "&&" is how the original's label showed one "&"; a Qt label shows it as it is.
    droite->addWidget(
        nomme(new QLabel(QStringLiteral("Windows 95 & 98, Windows NT 4, 2000, Windows XP"), Client()),
              "Label_Systemes"));
    auto* memoire = new QGridLayout;
    // Memory is read once here and is not refreshed while the window stays open. A value
    // /proc/meminfo does not give arrives as 0.
    const EtatMemoire m = LireEtatMemoire();
    memoire->addWidget(
        nomme(new QLabel(QStringLiteral("Mémoire disponible pour Windows :"), Client()), "Label_MemDispo"), 0,
        0);
    memoire->addWidget(nomme(new QLabel(FormatKo(m.totalKo), Client()), "_Label_memoire"), 0, 1,
                       Qt::AlignRight);
    memoire->addWidget(
        nomme(new QLabel(QStringLiteral("Mémoire physique libre :"), Client()), "Label_MemLibre"), 1, 0);
    memoire->addWidget(nomme(new QLabel(FormatKo(m.disponibleKo), Client()), "_Label_mem_utilisee"), 1, 1,
                       Qt::AlignRight);
    droite->addLayout(memoire);
    droite->addStretch(1);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    m_exporter = nomme(new QPushButton(QStringLiteral("Exporter"), Client()), "EncartaButton_Exporter");
    m_ok = nomme(new QPushButton(QStringLiteral("OK"), Client()), "EncartaButton_OK");
    // Both buttons start disabled, so neither export nor OK is offered before the report exists.
    // examenTermine enables them.
    for (QPushButton* b : {m_exporter, m_ok}) {
        b->setAutoDefault(false);
        b->setEnabled(false);
        boutons->addWidget(b);
    }
    droite->addLayout(boutons);
    grille->addLayout(droite, 0, 1);

    m_memo = nomme(new QPlainTextEdit(Client()), "_Memo_Analyse");
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grille->addWidget(m_memo, 1, 0, 1, 2);
    grille->setColumnStretch(0, 1);
    grille->setRowStretch(1, 1);

    connect(m_exporter, &QPushButton::clicked, this, &TForm_aide::EncartaButton_ExporterClick);
    connect(m_ok, &QPushButton::clicked, this, &TForm_aide::close);

    setMinimumSize(530, 460);
    resize(574, 462);
    // The window is centred on the primary screen's available area. Without a primary screen it
    // stays where it was created.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect cadre(QPoint(), size());
        cadre.moveCenter(s->availableGeometry().center());
        move(cadre.topLeft());
    }
    FormCreate();
    PanneauStatut()->setText(TexteDe(objectName(), QStringLiteral("stExamEnCours")));
}

TForm_aide::~TForm_aide() {
    // Never left running behind its window, and never waited for longer than the limit.
    TSysInfoThread::terminer(std::move(m_fil));
}

// Static and meant to run on the interface thread: QScreen is read here, and the worker only gets
// plain copies.
EntreeExamen TForm_aide::EntreeInterface() {
    EntreeExamen e;
    e.plateforme = QGuiApplication::platformName();
    for (const QScreen* s : QGuiApplication::screens()) {
        EcranInfo i;
        i.nom = s->name();
        i.fabricant = s->manufacturer();
        i.modele = s->model();
        i.geometrie = s->geometry();
        i.profondeur = s->depth();
        i.frequence = s->refreshRate();
        i.dpi = s->logicalDotsPerInch();
        i.echelle = s->devicePixelRatio();
        e.ecrans << i;
    }
    return e;
}

void TForm_aide::showEvent(QShowEvent* e) {
    TForm_Bavardin::showEvent(e);
    // m_demarre makes the examination start on the first show only. Hiding and showing the window
    // again does not run a second worker.
    if (!m_demarre) {
        m_demarre = true;
        demarrerExamen();
    }
}

void TForm_aide::demarrerExamen() {
    setCursor(Qt::WaitCursor);
    // m_enCours is set before the thread starts, so closeEvent refuses to close from this point
    // on.
    m_enCours = true;
    m_fil = std::make_unique<TSysInfoThread>(EntreeInterface());
    // Both connections are queued, so AfficherRapport and examenTermine run on this window's
    // thread although the signals come from the worker.
    connect(m_fil.get(), &TSysInfoThread::rapportPret, this, &TForm_aide::AfficherRapport,
            Qt::QueuedConnection);
    connect(m_fil.get(), &QThread::finished, this, &TForm_aide::examenTermine, Qt::QueuedConnection);
    m_fil->start();
}

void TForm_aide::AfficherRapport(const QStringList& rapport) {
    // The memo switches to white with black text only once the report arrives.
    QPalette blanc = m_memo->palette();
    blanc.setColor(QPalette::Base, Qt::white);
    blanc.setColor(QPalette::Text, Qt::black);
    m_memo->setPalette(blanc);
    m_memo->setPlainText(LignesAffichees(rapport).join(u'\n'));
}

void TForm_aide::examenTermine() {
    // Moving m_fil out leaves the member empty, so the worker is handed to terminer here and not
    // again by the destructor.
    TSysInfoThread::terminer(std::move(m_fil));
    unsetCursor();
    m_exporter->setEnabled(true);
    m_ok->setEnabled(true);
    m_enCours = false;
    PanneauStatut()->setText(TexteDe(objectName(), QStringLiteral("stExamTermine")));
}

void TForm_aide::EncartaButton_ExporterClick() {
    // The dialog opens in the folder last kept in RepertoireInformationsSysteme. open() keeps the
    // event loop running, and WA_DeleteOnClose frees the dialog when it closes.
    auto* d = new QFileDialog(this, QStringLiteral("Exporter"), r::RepertoireInformationsSysteme.lire(),
                              QStringLiteral("Fichier texte (*.txt *.TXT);;Tous (*.*)"));
    d->setObjectName(QStringLiteral("SaveDialog1"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".txt".
    d->setDefaultSuffix(QStringLiteral("txt"));
    d->selectFile(QStringLiteral("Bavardin.txt"));
    connect(d, &QFileDialog::fileSelected, this, &TForm_aide::Exporter);
    d->open();
}

void TForm_aide::Exporter(const QString& fichier) {
    try {
        // The memo's text is split back into lines, and TexteFichier ends each one with CR LF. The
        // folder setting is written only after the file write has returned without throwing.
        ecrireFichierAtomique(fichier, TexteFichier(m_memo->toPlainText().split(u'\n')));
        r::RepertoireInformationsSysteme.ecrire(QFileInfo(fichier).absolutePath());
    } catch (const EBavardin& e) {
        RapportErreur(e.message());
    }
}

void TForm_aide::closeEvent(QCloseEvent* e) {
    // While the worker runs, every close request is ignored, whether it comes from the title bar
    // or elsewhere.
    if (m_enCours) {
        e->ignore();
        return;
    }
    // The main window is told the about box is gone before the close is accepted. WA_DeleteOnClose
    // then frees the window.
    PosterMessage(m_principale.cibleMessages(), WM_FIN_APROPOS);
    e->accept();
}
