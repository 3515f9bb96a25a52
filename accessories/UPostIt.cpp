/*
 * Builds and runs a post-it: a frameless tool window with a rich-text editor inside. Its edges,
 * title strip and corner grip are narrow widgets that the window's own event filter turns into
 * move and resize handles. The constructor lays out that frame, tags each handle with a "prise"
 * property and builds the context menu. It then restores the place saved under the post-it's name
 * and loads the text from its file. charger flags a text it could not parse. enregistrer, run by
 * the destructor on every close, leaves such a file untouched unless the user has edited since.
 * The menu commands open, export, print and delete, the last two through dialogs that do not block
 * the event loop.
 */
#include "accessories/UPostIt.h"

#include "accessories/Geometrie.h"
#include "accessories/PostIts.h"
#include "core/Cp1252.h"
#include "core/Erreurs.h"
#include "core/ULangageDefaut.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/Rtf.h"
#include "shell/base/RapportErreur.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QColor kJaune(255, 255, 206);
const QColor kBleuTitre(0, 0, 132);
const QColor kGrisBord(132, 130, 132);
const QColor kLigneBas(156, 154, 99);
constexpr char kFiltre[] = "Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt);;Tous (*)";

// Both the Window and Base roles are set, so the colour shows on plain widgets and on the editor's
// text area alike; without autoFillBackground a child QWidget would not paint its palette's
// background at all.
void colorer(QWidget* w, const QColor& fond) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fond);
    p.setColor(QPalette::Base, fond);
    w->setPalette(p);
}

// The size grip's three diagonal lines.
QPixmap dessinPoignee() {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(kGrisBord);
    // i takes 3, 7 and 11, each line running from (i, 11) to (11, i), so the three diagonals
    // shrink toward the bottom-right corner; at i = 11 the line is the single corner pixel.
    for (int i = 3; i <= 11; i += 4)
        g.drawLine(i, 11, 11, i);
    return p;
}

} // namespace

TForm_PostIt::TForm_PostIt(const QString& nom, QWidget* parent)
    : TForm_Bavardin(QStringLiteral("Form_PostIt"), parent), m_nom(nom) {
    // close() therefore destroys the window, so the destructor's saving of place and text runs on
    // every close.
    setAttribute(Qt::WA_DeleteOnClose);
    // Step 1: the folder gets its default before anything reads it.
    SansInterruption([this] { m_fichier = FichierPostIt(m_nom); });
    // Without a system frame, the bands built by bande are the only way to move or resize the
    // window.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    PanelGeneric()->hide();
    statusBar()->hide();
    setMinimumSize(205, 170);
    resize(373, 222);
    colorer(this, kJaune);

    auto* cadre = new QVBoxLayout(Client());
    cadre->setContentsMargins(0, 0, 0, 0);
    cadre->setSpacing(0);
    cadre->addWidget(bande("_Panel9", kGrisBord, Prise::Haut));
    auto* milieu = new QHBoxLayout;
    milieu->setSpacing(0);
    milieu->addWidget(bande("_Panel7", kGrisBord, Prise::Gauche));
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(0);

    auto* titre = new QWidget(Client());
    colorer(titre, kJaune);
    auto* ligneTitre = new QHBoxLayout(titre);
    ligneTitre->setContentsMargins(1, 1, 1, 1);
    ligneTitre->setSpacing(2);
    auto* image1 = new QLabel(titre);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(14, 14));
    auto* barre = new QWidget(titre);
    barre->setObjectName(QStringLiteral("_Panel3"));
    colorer(barre, kBleuTitre);
    barre->setCursor(Qt::SizeAllCursor);
    auto* ligneBarre = new QHBoxLayout(barre);
    ligneBarre->setContentsMargins(4, 1, 4, 1);
    m_titre = new QLabel(m_nom, barre);
    m_titre->setObjectName(QStringLiteral("_LabelDroit1"));
    QFont police(QStringLiteral("MS Sans Serif"));
    police.setPointSize(8);
    police.setBold(true);
    m_titre->setFont(police);
    QPalette blanc = m_titre->palette();
    blanc.setColor(QPalette::WindowText, Qt::white);
    m_titre->setPalette(blanc);
    ligneBarre->addWidget(m_titre);
    auto* image2 = new QLabel(titre);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(14, 14));
    image2->setCursor(Qt::PointingHandCursor);
    ligneTitre->addWidget(image1);
    ligneTitre->addWidget(barre, 1);
    ligneTitre->addWidget(image2);
    colonne->addWidget(titre);

    m_editeur = new QTextEdit(Client());
    m_editeur->setObjectName(QStringLiteral("Editor"));
    m_editeur->setFrameShape(QFrame::NoFrame);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    m_editeur->document()->setDefaultFont(arial);
    colorer(m_editeur, kJaune);
    colorer(m_editeur->viewport(), kJaune);
    colonne->addWidget(m_editeur, 1);

    auto* bas = new QWidget(Client());
    colorer(bas, kJaune);
    auto* ligneBas = new QVBoxLayout(bas);
    ligneBas->setContentsMargins(0, 0, 0, 0);
    ligneBas->setSpacing(0);
    auto* filet = new QWidget(bas);
    filet->setFixedHeight(1);
    colorer(filet, kLigneBas);
    ligneBas->addWidget(filet);
    auto* poignees = new QHBoxLayout;
    poignees->setContentsMargins(0, 0, 0, 0);
    poignees->addStretch();
    auto* image3 = new QLabel(bas);
    image3->setObjectName(QStringLiteral("Image3"));
    image3->setPixmap(dessinPoignee());
    image3->setCursor(Qt::SizeFDiagCursor);
    poignees->addWidget(image3);
    ligneBas->addLayout(poignees);
    colonne->addWidget(bas);

    milieu->addLayout(colonne, 1);
    milieu->addWidget(bande("_Panel8", Qt::black, Prise::Droite));
    cadre->addLayout(milieu, 1);
    cadre->addWidget(bande("_Panel10", Qt::black, Prise::Bas));

    // Each handle's Prise is stored as an int property that eventFilter reads back; Image2 gets
    // Aucune, so pressing and dragging on it moves nothing, and releasing it closes the window.
    for (auto [w, prise] : {std::pair<QWidget*, Prise>{barre, Prise::Deplacer},
                            {m_titre, Prise::Deplacer},
                            {image3, Prise::Coin},
                            {image2, Prise::Aucune}}) {
        w->setProperty("prise", int(prise));
        w->installEventFilter(this);
    }

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // The empty default key sequence leaves an action without a shortcut; each action's object
    // name is what other code can look it up by.
    auto action = [this](const char* nom, const QString& texte, auto&& f, QKeySequence touche = {}) {
        QAction* a = m_menu->addAction(texte);
        a->setObjectName(QLatin1String(nom));
        a->setShortcut(touche);
        connect(a, &QAction::triggered, this, f);
        return a;
    };
    action("Ouvrir1", QStringLiteral("Ouvrir"), [this] { Ouvrir(); });
    action("Exporter1", QStringLiteral("Exporter"), [this] { Exporter(); });
    action("Imprimer1", QStringLiteral("Imprimer"), [this] { Imprimer(); });
    m_menu->addSeparator();
    action("SupprimerlePostIt1", QStringLiteral("Supprimer le Post-It"), [this] { SupprimerPostIt(); });
    m_menu->addSeparator();
    action(
        "Couper1", QStringLiteral("Couper"), [this] { m_editeur->cut(); }, QKeySequence::Cut);
    action(
        "Copier1", QStringLiteral("Copier"), [this] { m_editeur->copy(); }, QKeySequence::Copy);
    action(
        "Coller1", QStringLiteral("Coller"), [this] { m_editeur->paste(); }, QKeySequence::Paste);
    m_menu->addSeparator();
    action("Quitter1", QStringLiteral("Quitter"), [this] { close(); });
    // The editor's built-in menu is replaced. For a scroll area the requested position is in
    // viewport coordinates, hence the mapping through the viewport.
    m_editeur->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_editeur, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_editeur->viewport()->mapToGlobal(p)); });

    FormCreate();
    // Step 3: the caption stays empty, the title bar shows the name; screen readers (and the
    // test driver) know the window by it.
    setWindowTitle(QString());
    setAccessibleName(m_nom);
    // Step 4: the place kept for this name, brought back onto a screen if none shows it now.
    SansInterruption([this] {
        // e starts from the current geometry, and whatever RestaurerFenetre leaves in it is used
        // below.
        EtatFenetre e{x(), y(), height(), width(), false, 0, true, true};
        Contexte().RestaurerFenetre(TContexte::SectionPostIt(m_nom), e);
        QList<QRect> ecrans;
        for (const QScreen* s : QGuiApplication::screens())
            ecrans << s->availableGeometry();
        const QScreen* principal = QGuiApplication::primaryScreen();
        // The saved size is raised to the minimum, so a stored 100 x 100 becomes 205 x 170 before
        // placing.
        const QSize taille(std::max(e.Width, minimumWidth()), std::max(e.Height, minimumHeight()));
        move(PositionVisible(QRect(QPoint(e.Left, e.Top), taille), ecrans,
                             principal ? principal->availableGeometry() : QRect()));
        // A zero or negative stored size keeps the default 373 x 222, though the position was
        // still chosen with the clamped size.
        if (e.Width > 0 && e.Height > 0)
            resize(taille);
    });
    // Steps 6 and 8.
    charger();
    // The stored opacity runs 0 to 255 and Qt wants 0 to 1: 128 gives about 0.50.
    if (const std::optional<int> opacite = OpacitePostIts())
        setWindowOpacity(*opacite / 255.0);
}

TForm_PostIt::~TForm_PostIt() {
    // A destructor lets nothing escape: a failure is reported and the teardown goes on.
    SansInterruption([this] {
        // The state is 1 when minimised, 2 when maximised, else 0; minimised is tested first.
        EtatFenetre e{x(),  y(), height(), width(), isVisible(), isMinimized() ? 1 : isMaximized() ? 2 : 0,
                      true, true};
        Contexte().SauverFenetre(TContexte::SectionPostIt(m_nom), e);
    });
    // The text has its own guard, so a failure saving the place does not stop the text from being
    // written.
    SansInterruption([this] { enregistrer(); });
}

// Left and top bands are 2 px thick, right and bottom 1 px. Vertical bands (left, right) get the
// horizontal resize cursor, horizontal ones the vertical cursor.
QWidget* TForm_PostIt::bande(const char* nom, const QColor& couleur, Prise prise) {
    auto* b = new QWidget(Client());
    b->setObjectName(QLatin1String(nom));
    colorer(b, couleur);
    const bool verticale = prise == Prise::Gauche || prise == Prise::Droite;
    const int epaisseur = prise == Prise::Gauche || prise == Prise::Haut ? 2 : 1;
    if (verticale) {
        b->setFixedWidth(epaisseur);
        b->setCursor(Qt::SizeHorCursor);
    } else {
        b->setFixedHeight(epaisseur);
        b->setCursor(Qt::SizeVerCursor);
    }
    b->setProperty("prise", int(prise));
    b->installEventFilter(this);
    return b;
}

void TForm_PostIt::charger() {
    const QFileInfo info(m_fichier);
    if (!info.isFile())
        return;
    try {
        // The file counts as unreadable when the reader reports not ok, reports an error text, or
        // throws EBavardin.
        const rtf::Lecture l = rtf::lire(lireFichier(m_fichier), *m_editeur->document());
        m_illisible = !l.ok || !l.erreur.isEmpty();
    } catch (const EBavardin&) {
        m_illisible = true;
    }
    // Cleared after loading, so only the user's own edits count as modified, which is what
    // enregistrer checks.
    m_editeur->document()->setModified(false);
}

void TForm_PostIt::enregistrer() {
    // A text that could not be read is not written over unless the user has written since.
    if (m_illisible && !m_editeur->document()->isModified())
        return;
    const QString dossier = QFileInfo(m_fichier).path();
    // With no file name, or a folder that cannot be created, the text is dropped silently.
    if (m_fichier.isEmpty() || !CreerDossiers(dossier))
        return;
    ecrireFichierAtomique(m_fichier, rtf::ecrire(*m_editeur->document()));
}

bool TForm_PostIt::eventFilter(QObject* objet, QEvent* e) {
    const QVariant p = objet->property("prise");
    // Widgets without a "prise" property, such as the editor, go through the base class's filter.
    if (!p.isValid())
        return TForm_Bavardin::eventFilter(objet, e);
    const auto prise = Prise(p.toInt());
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        // A right press is not consumed, so it still reaches the widget.
        if (m->button() != Qt::LeftButton)
            return false;
        m_prise = prise;
        m_point = m->globalPosition().toPoint();
        // Taking the press means the pressed widget also gets the mouse grab, so the moves and the
        // release come back to this same widget.
        return true;
    }
    // Moves count only while a handle is held and the left button is still down; the delta is
    // measured from m_point, which appliquer keeps up to date.
    if (e->type() == QEvent::MouseMove && m_prise != Prise::Aucune) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!(m->buttons() & Qt::LeftButton))
            return false;
        const QPoint ici = m->globalPosition().toPoint();
        appliquer(m_prise, ici - m_point);
        return true;
    }
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // Because of the grab, this is true only for a press and release both on the close image.
        const bool fermer = prise == Prise::Aucune && objet->objectName() == QLatin1String("Image2");
        m_prise = Prise::Aucune;
        if (fermer)
            close();
        return true;
    }
    return false;
}

void TForm_PostIt::appliquer(Prise prise, QPoint delta) {
    QRect g = geometry();
    const int minL = minimumWidth(), minH = minimumHeight();
    // The point follows what really moved: a window stopped by its minimum size does not creep.
    QPoint applique = delta;
    switch (prise) {
    case Prise::Deplacer:
        g.translate(delta);
        break;
    case Prise::Coin:
        applique = {std::max(minL, g.width() + delta.x()) - g.width(),
                    std::max(minH, g.height() + delta.y()) - g.height()};
        g.setSize(g.size() + QSize(applique.x(), applique.y()));
        break;
    case Prise::Droite:
        applique = {std::max(minL, g.width() + delta.x()) - g.width(), 0};
        g.setWidth(g.width() + applique.x());
        break;
    case Prise::Bas:
        applique = {0, std::max(minH, g.height() + delta.y()) - g.height()};
        g.setHeight(g.height() + applique.y());
        break;
    case Prise::Gauche:
        // For the left edge the sign flips: width 250, delta +80 gives 250 - max(205, 170) = 45,
        // so the left side moves 45 px right and the right side stays put.
        applique = {g.width() - std::max(minL, g.width() - delta.x()), 0};
        g.setLeft(g.left() + applique.x());
        break;
    case Prise::Haut:
        applique = {0, g.height() - std::max(minH, g.height() - delta.y())};
        g.setTop(g.top() + applique.y());
        break;
    case Prise::Aucune:
        return;
    }
    // m_point moves by what was applied, not by the raw delta, so the next move is measured from
    // where the edge really is.
    m_point += applique;
    setGeometry(g);
    update();
}

void TForm_PostIt::Ouvrir() {
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromLatin1(kFiltre));
    if (f.isEmpty())
        return;
    SansInterruption([&] {
        const QByteArray octets = lireFichier(f);
        // RTF is recognised from the bytes, not from the extension. Other content is plain text,
        // decoded as CP1252 unless it is valid UTF-8.
        if (rtf::estRtf(octets))
            rtf::lire(octets, *m_editeur->document());
        else
            m_editeur->setPlainText(cp1252::decodeUnlessUtf8(octets));
        // The user chose this text: it is the post-it's from now on, even over an unreadable file.
        m_editeur->document()->setModified(true);
    });
    // Focus goes back to the editor even when reading failed.
    m_editeur->setFocus();
}

void TForm_PostIt::Exporter() {
    QString f = QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromLatin1(kFiltre));
    if (f.isEmpty())
        return;
    // Only a name with no suffix gets ".rtf". The content written is RTF whatever the suffix,
    // ".txt" included.
    if (QFileInfo(f).suffix().isEmpty())
        f += QStringLiteral(".rtf");
    SansInterruption([&] { ecrireFichierAtomique(f, rtf::ecrire(*m_editeur->document())); });
}

void TForm_PostIt::Imprimer() {
    // Nothing is printed until the post-it's file exists, for example before its first save.
    if (!QFileInfo(m_fichier).isFile())
        return;
    // The printer is created once and kept, so settings chosen in the dialog carry over to the
    // next print.
    if (!m_imprimante)
        m_imprimante = std::make_unique<QPrinter>();
    // open() is non-blocking and WA_DeleteOnClose frees the dialog; printing happens only in the
    // accepted handler.
    auto* dialogue = new QPrintDialog(m_imprimante.get(), this);
    dialogue->setObjectName(QStringLiteral("_ChoixImprimante"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialogue, &QDialog::accepted, this, [this] {
        // The document name given to the printer is the post-it file's absolute path.
        m_imprimante->setDocName(QFileInfo(m_fichier).absoluteFilePath());
        m_editeur->print(m_imprimante.get());
    });
    dialogue->open();
}

void TForm_PostIt::SupprimerPostIt() {
    // Asked without stopping the event loop: the network is still served meanwhile.
    auto* b = new QMessageBox(QMessageBox::Warning, QStringLiteral("Bavardin"),
                              TexteDe(objectName(), QStringLiteral("stEfface")) + QStringLiteral("\r\n") +
                                  TexteDe(objectName(), QStringLiteral("stContinuer")),
                              QMessageBox::Yes | QMessageBox::No, this);
    b->setObjectName(QStringLiteral("_QuestionSuppression"));
    b->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer other than Yes, including closing the box, leaves the post-it alone.
    connect(b, &QMessageBox::finished, this, [this, b] {
        if (b->clickedButton() != b->button(QMessageBox::Yes))
            return;
        // The window closes even if the removal fails, since the guard reports the failure and
        // returns.
        SansInterruption([this] { RetirerPostIt(m_nom); });
        close();
    });
    b->open();
}
