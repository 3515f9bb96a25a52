/*
 * Builds a small frameless clock that stays on top, with a time panel and a date panel whose
 * fonts, colours and options are kept in the settings. A one-second timer redraws both labels
 * through the injectable m_maintenant clock and resizes the window to fit. Right-clicking either
 * label makes it m_cible, the label that the context menu's font and colour items apply to. Those
 * items open dialogs whose results are written back under the label's or panel's object name. Left
 * or middle dragging moves the window, a double click hides it for kMasquageMs, and while it is
 * visible it raises itself whenever the application stops being the active one.
 */
#include "accessories/UHorloge.h"

#include "accessories/EcranVisible.h"
#include "accessories/Horloge.h"
#include "accessories/Lanceur.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "shell/base/Boites.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/MenuBarre.h"
#include "shell/base/MessagesPostes.h"

#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>
#include <tuple>

namespace r = reglages;
using namespace horloge;

namespace {

// Sizes are set in pixels, not points. The sans-serif style hint gives a fallback when the named
// family is missing.
QFont policeDessin(int pixels) {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    return f;
}

// The settings store colours as BGR integers. These two helpers convert between that form and
// QColor.
QColor couleurDe(quint32 bgr) {
    return QColor::fromRgb(rgbDepuisBgr(bgr));
}

quint32 bgrDe(const QColor& c) {
    return bgrDepuisRgb(c.rgb());
}

// The palette is copied, changed for one role and set back, leaving the widget's other colours
// untouched.
void colorer(QWidget* w, QPalette::ColorRole role, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

} // namespace

// When no clock is given, the current local date and time are used.
TForm_Horloge::TForm_Horloge(IPrincipale& principale, ILanceurProgrammes& lanceur, QWidget* parent,
                             Maintenant maintenant)
    : QWidget(parent, Qt::Window | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_principale(principale), m_lanceur(lanceur),
      m_maintenant(maintenant ? std::move(maintenant)
                              : Maintenant([] { return QDateTime::currentDateTime(); })) {
    setObjectName(QStringLiteral("Form_Horloge"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Registered by the clock itself, so that a language file can still replace it.
    AjouterTexteDefaut(
        objectName(), QStringLiteral("stPasDeReglageDateHeure"),
        QStringLiteral("Aucun outil de réglage de la date et de l'heure n'a été trouvé sur ce bureau."));

    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    // The window wraps its content tightly, whatever the fonts.
    colonne->setSizeConstraint(QLayout::SetFixedSize);
    // The event filter is installed on the label itself, because the label covers the panel and
    // receives the mouse events.
    auto panel = [this, colonne](const char* nomPanel, const char* nomLabel, int pixels, Qt::Alignment a) {
        auto* p = new QFrame(this);
        p->setObjectName(QLatin1String(nomPanel));
        p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        p->setAutoFillBackground(true);
        auto* l = new QLabel(p);
        l->setObjectName(QLatin1String(nomLabel));
        l->setFont(policeDessin(pixels));
        l->setAlignment(a);
        auto* ligne = new QHBoxLayout(p);
        ligne->setContentsMargins(1, 1, 1, 1);
        ligne->addWidget(l);
        colonne->addWidget(p, 0, Qt::AlignLeft);
        l->installEventFilter(this);
        return std::pair{p, l};
    };
    std::tie(m_panelHeure, m_labelHeure) =
        panel(kPanelHeure, kLabelHeure, 32, Qt::AlignLeft | Qt::AlignVCenter);
    std::tie(m_panelDate, m_labelDate) = panel(kPanelDate, kLabelDate, 20, Qt::AlignCenter);
    // The time label is the default target until a right click chooses one.
    m_cible = m_labelHeure;

    m_menu = new TMenuBarre(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_menu->definirCaptionBarre(QStringLiteral("Horloge"));
    // The last argument makes the action checkable. A checkable action is already toggled when
    // triggered fires, so its handler reads the new state.
    auto action = [this](const char* nom, const char* texte, void (TForm_Horloge::*clic)(),
                         bool coche = false) {
        auto* a = m_menu->addAction(QString::fromUtf8(texte));
        a->setObjectName(QLatin1String(nom));
        a->setCheckable(coche);
        connect(a, &QAction::triggered, this, clic);
        return a;
    };
    m_font = action("popup_Font", "Style de l'écriture", &TForm_Horloge::popup_FontClick);
    m_couleur = action("Popup_Couleur", "Couleur de fond", &TForm_Horloge::Popup_CouleurClick);
    m_menu->addSeparator()->setObjectName(QStringLiteral("_N1"));
    action("Mettrejourladateetlheure1", "Mettre à jour la date et l'heure",
           &TForm_Horloge::Mettrejourladateetlheure1Click);
    m_menu->addSeparator()->setObjectName(QStringLiteral("_N2"));
    m_secondes = action("Afficherlessecondes1", "Afficher les secondes",
                        &TForm_Horloge::Afficherlessecondes1Click, true);
    m_date = action("Afficherladate1", "Afficher la date", &TForm_Horloge::Afficherladate1Click, true);
    m_auLancement = action("Horlogevisibleaudemarrage1", "Horloge visible au demarrage",
                           &TForm_Horloge::Horlogevisibleaudemarrage1Click, true);
    m_menu->addSeparator()->setObjectName(QStringLiteral("_N3"));
    auto* fermer = m_menu->addAction(QStringLiteral("Fermer"));
    fermer->setObjectName(QStringLiteral("Fermer1"));
    connect(fermer, &QAction::triggered, this, &QWidget::close);
    // The two appearance items are renamed each time the menu opens, to name the label that was
    // right-clicked.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        const bool heure = m_cible == m_labelHeure;
        m_font->setText(heure ? QStringLiteral("Modifier l'écriture de l'heure")
                              : QStringLiteral("Modifier l'écriture de la date"));
        m_couleur->setText(heure ? QStringLiteral("Modifier la couleur de fond de l'heure")
                                 : QStringLiteral("Modifier la couleur de fond de la date"));
    });

    m_minuterie.setObjectName(QStringLiteral("Timer1"));
    m_minuterie.setInterval(1000);
    connect(&m_minuterie, &QTimer::timeout, this, &TForm_Horloge::Timer1Timer);
    m_masquage.setSingleShot(true);
    m_masquage.setInterval(kMasquageMs);
    connect(&m_masquage, &QTimer::timeout, this, &TForm_Horloge::reapparaitre);

    // The position is restored while the labels still have their default fonts. The saved fonts
    // are applied afterwards.
    restaurerPosition();
    lireApparence(m_labelHeure, m_panelHeure);
    lireApparence(m_labelDate, m_panelDate);
    const QDateTime t = m_maintenant();
    // The first text is set right away, so the window has a real size before the first tick.
    m_labelHeure->setText(TexteHeureLongue(t.time()));
    m_labelDate->setText(DateCourte(t.date()));
    m_secondes->setChecked(r::HorlogeAfficherLesSecondes.lire());
    m_date->setChecked(r::HorlogeAfficherLaDate.lire());
    m_auLancement->setChecked(r::HorlogeVisibleAuLancement.lire());
    m_panelDate->setVisible(m_date->isChecked());
    miseEnPage();
    prendreDesactivation();
    // Opacity is changed only when Opacite returns a value.
    if (const auto o = Opacite(r::HorlogeTransparent.lire(), r::HorlogeTauxTransparent.lire()))
        setWindowOpacity(*o);
    m_minuterie.start();
}

// Destroyed without closing (the program ends): the geometry is not kept, as on the original.
TForm_Horloge::~TForm_Horloge() {
    // Any remaining connection to the application's state signal is dropped here.
    lacherDesactivation();
}

void TForm_Horloge::lireApparence(QLabel* label, QFrame* panel) {
    const PoliceLabel p = LirePolice(label->objectName());
    const quint32 fond = LireCouleurFond(panel->objectName());
    QFont f = label->font();
    // An empty family name or a size of zero or less keeps the label's current family or size.
    if (!p.nom.isEmpty())
        f.setFamily(p.nom);
    if (p.taille > 0)
        f.setPointSize(p.taille);
    f.setBold(p.gras);
    f.setItalic(p.italique);
    f.setUnderline(p.souligne);
    f.setStrikeOut(p.barre);
    label->setFont(f);
    // The text colour goes through CouleurLisible together with the panel's background before it
    // is applied.
    colorer(label, QPalette::WindowText, couleurDe(CouleurLisible(p.couleur, fond)));
    colorer(panel, QPalette::Window, couleurDe(fond));
}

void TForm_Horloge::Timer1Timer() {
    const QDateTime t = m_maintenant();
    // The date panel's visibility is read back from the menu on every tick, so a toggle takes
    // effect within one second.
    m_labelHeure->setText(TexteHeure(t.time(), m_secondes->isChecked()));
    m_panelDate->setVisible(m_date->isChecked());
    m_labelDate->setText(DateCourte(t.date()));
    miseEnPage();
}

void TForm_Horloge::miseEnPage() {
    // The date takes the time's width, whatever its own text needs.
    m_labelHeure->adjustSize();
    m_labelDate->setFixedWidth(m_labelHeure->sizeHint().width());
    m_panelDate->setFixedWidth(m_panelHeure->sizeHint().width());
    // The layout is activated at once, so the fixed-size window resizes in the same step.
    if (layout())
        layout()->activate();
}

QFrame* TForm_Horloge::panelDe(QLabel* label) const {
    // Any label other than the date label maps to the time panel.
    return label == m_labelDate ? m_panelDate : m_panelHeure;
}

void TForm_Horloge::choisirCible(QLabel* label) {
    // Only the two clock labels can become the target. Any other label is ignored.
    if (label == m_labelHeure || label == m_labelDate)
        m_cible = label;
}

void TForm_Horloge::popup_FontClick() {
    auto* d = new QFontDialog(m_cible->font(), this);
    d->setObjectName(QStringLiteral("FontDialogHorlog"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // QPointer lets the later callbacks notice if the label was destroyed while a dialog was open.
    QPointer<QLabel> cible = m_cible;
    // Qt's font dialog has no colour: the font's colour is asked right after, in the same step.
    connect(d, &QFontDialog::fontSelected, this, [this, cible](const QFont& police) {
        // If the font dialog is cancelled, fontSelected is not emitted and nothing changes.
        if (!cible)
            return;
        const QColor actuelle = cible->palette().color(QPalette::WindowText);
        auto* c = new QColorDialog(actuelle, this);
        c->setObjectName(QStringLiteral("ColorDialogEcriture"));
        c->setWindowTitle(QStringLiteral("Couleur de l'écriture"));
        c->setAttribute(Qt::WA_DeleteOnClose);
        connect(c, &QDialog::finished, this, [this, c, cible, police, actuelle](int resultat) {
            if (!cible)
                return;
            // The target is set again from the captured label, because another right click may
            // have changed m_cible while the dialogs were open.
            choisirCible(cible);
            // A cancelled colour dialog keeps the earlier colour, but the chosen font is still
            // applied.
            appliquerPolice(police, resultat == QDialog::Accepted ? c->currentColor() : actuelle);
        });
        c->open();
    });
    d->open();
}

void TForm_Horloge::appliquerPolice(const QFont& police, const QColor& couleur) {
    m_cible->setFont(police);
    colorer(m_cible, QPalette::WindowText, couleur);
    PoliceLabel p;
    p.nom = police.family();
    p.taille = police.pointSize(); // -1 for a pixel-sized font: not kept
    p.couleur = bgrDe(couleur);
    p.gras = police.bold();
    p.italique = police.italic();
    p.souligne = police.underline();
    p.barre = police.strikeOut();
    // The font is stored under the label's object name, which lireApparence reads back at start.
    EcrirePolice(m_cible->objectName(), p);
    miseEnPage();
}

void TForm_Horloge::Popup_CouleurClick() {
    QFrame* panel = panelDe(m_cible);
    auto* d = new QColorDialog(panel->palette().color(QPalette::Window), this);
    d->setObjectName(QStringLiteral("ColorDialog1"));
    d->setAttribute(Qt::WA_DeleteOnClose);
    // The label is captured as it is now, so the colour lands on the panel that was right-clicked
    // even if the target changes later.
    QPointer<QLabel> cible = m_cible;
    connect(d, &QColorDialog::colorSelected, this, [this, cible](const QColor& c) {
        if (!cible)
            return;
        choisirCible(cible);
        appliquerCouleurFond(c);
    });
    d->open();
}

void TForm_Horloge::appliquerCouleurFond(const QColor& couleur) {
    QFrame* panel = panelDe(m_cible);
    colorer(panel, QPalette::Window, couleur);
    // The background is stored under the panel's object name, not the label's.
    EcrireCouleurFond(panel->objectName(), bgrDe(couleur));
    miseEnPage();
}

void TForm_Horloge::Mettrejourladateetlheure1Click() {
    // The tool is chosen from the desktop named in XDG_CURRENT_DESKTOP, and the launcher is asked
    // which programs are installed.
    const auto outil = OutilDateHeure(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                      [this](const QString& p) { return m_lanceur.installe(p); });
    // When no tool is found, or launching it fails, a non-modal information box says so.
    if (outil && m_lanceur.lancer(outil->programme, outil->arguments))
        return;
    BoiteNonModale(this, QMessageBox::Information,
                   TexteDe(objectName(), QStringLiteral("stPasDeReglageDateHeure")),
                   QStringLiteral("_BoiteDateHeure"));
}

void TForm_Horloge::Afficherlessecondes1Click() {
    r::HorlogeAfficherLesSecondes.ecrire(m_secondes->isChecked());
}

void TForm_Horloge::Afficherladate1Click() {
    r::HorlogeAfficherLaDate.ecrire(m_date->isChecked());
}

void TForm_Horloge::Horlogevisibleaudemarrage1Click() {
    r::HorlogeVisibleAuLancement.ecrire(m_auLancement->isChecked());
}

void TForm_Horloge::cacherUnMoment() {
    // A double click while the window is already hidden is ignored, so the hiding delay is not
    // restarted.
    if (m_masquage.isActive())
        return;
    // A timer, not a nested loop: everything else goes on while the clock is away.
    lacherDesactivation();
    hide();
    m_masquage.start();
}

void TForm_Horloge::reapparaitre() {
    show();
    prendreDesactivation();
    // The labels are refreshed at once, so the clock does not show the time from before it was
    // hidden.
    Timer1Timer();
    update();
}

void TForm_Horloge::prendreDesactivation() {
    // The connection handle converts to true while it is live, so the lambda is connected at most
    // once.
    if (m_desactivation)
        return;
    m_desactivation =
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            // Whenever the application stops being active, the visible clock raises itself back
            // above other windows.
            if (s != Qt::ApplicationActive && isVisible())
                raise();
        });
}

void TForm_Horloge::lacherDesactivation() {
    if (m_desactivation)
        disconnect(m_desactivation);
    m_desactivation = {};
}

void TForm_Horloge::restaurerPosition() {
    // The structure is seeded with the window's own fitted geometry, so missing settings leave it
    // where it is. Only the restored left and top values are applied.
    adjustSize();
    EtatFenetre e;
    e.Left = x();
    e.Top = y();
    e.Width = width();
    e.Height = height();
    // The clock sizes itself to its text and stays on top: only its place is restored.
    e.Redimensionnable = false;
    e.StyleNormal = false;
    Contexte().RestaurerFenetre(TContexte::SectionFenetre(objectName()), e);
    move(e.Left, e.Top);
    RamenerSurEcran(*this);
}

void TForm_Horloge::sauverPosition() {
    EtatFenetre e;
    e.Left = x();
    e.Top = y();
    e.Width = width();
    e.Height = height();
    e.Visible = isVisible();
    // The clock never saves a minimised or maximised state.
    e.WindowState = 0;
    Contexte().SauverFenetre(TContexte::SectionFenetre(objectName()), e);
}

void TForm_Horloge::closeEvent(QCloseEvent* e) {
    lacherDesactivation();
    // Stopping the hiding timer keeps a pending reappearance from showing the window again once it
    // is closed.
    m_masquage.stop();
    sauverPosition();
    PosterMessage(m_principale.cibleMessages(), WM_FIN_HORLOGE);
    e->accept();
}

bool TForm_Horloge::eventFilter(QObject* objet, QEvent* e) {
    auto* label = qobject_cast<QLabel*>(objet);
    // Events for objects other than the two labels go to the usual handling.
    if (label != m_labelHeure && label != m_labelDate)
        return QWidget::eventFilter(objet, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        // A right click picks the clicked label as the target before the menu opens at the cursor.
        if (m->button() == Qt::RightButton) {
            choisirCible(label);
            m_menu->popup(m->globalPosition().toPoint());
        } else if (m->button() == Qt::LeftButton || m->button() == Qt::MiddleButton) {
            // The window manager's move where the platform offers one, our own drag otherwise.
            if (!(windowHandle() && windowHandle()->startSystemMove())) {
                m_glisse = true;
                // Manual drag: the offset keeps the grab point under the cursor. With the window
                // at (100, 50) and a press at (130, 60), the offset is (30, 10), and a cursor at
                // (200, 80) moves the window to (170, 70).
                m_decalage = m->globalPosition().toPoint() - pos();
            }
        }
        // Every press on a label is consumed, including one with a button that is not handled
        // here.
        return true;
    }
    case QEvent::MouseMove:
        if (m_glisse)
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - m_decalage);
        // A move is consumed only during a manual drag.
        return m_glisse;
    case QEvent::MouseButtonRelease:
        m_glisse = false;
        return true;
    case QEvent::MouseButtonDblClick:
        // The drag state is cleared so that the second click of the double click cannot leave a
        // drag running.
        m_glisse = false;
        cacherUnMoment();
        return true;
    default:
        return QWidget::eventFilter(objet, e);
    }
}
