#include "shell/Pilote.h"

#include "messaging/UChat.h"
#include "shell/U_Principale.h"
#include "shell/base/MenuBarre.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <functional>

// Qt's own way to offer a key to the shortcuts first, as a key typed on the keyboard is.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

struct TPilote::Reponse {
    QList<QStringList> lignes;
    QString erreur; // empty: "ok"

    static Reponse echec(const QString& texte) { return {{}, texte}; }
};

namespace {

using Reponse = TPilote::Reponse;

// Fields never break the line format: backslash, TAB, CR and LF are written as \\ \t \r \n.
QString echapper(QString s) {
    s.replace(u'\\', QLatin1String("\\\\"));
    s.replace(u'\t', QLatin1String("\\t"));
    s.replace(u'\r', QLatin1String("\\r"));
    s.replace(u'\n', QLatin1String("\\n"));
    return s;
}

// The other way: a request's field may carry a TAB or a line end written so.
QString desechapper(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        const QChar c = s[++i];
        r += c == u't' ? QChar(u'\t') : c == u'r' ? QChar(u'\r') : c == u'n' ? QChar(u'\n') : c;
    }
    return r;
}

QString sansEsperluette(QString s) {
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u'&')
            s.remove(i, 1); // "&&" leaves one "&"
    return s;
}

QString bit(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Runs an action from the event loop, once the answer has left; nothing if the target is gone.
void plusTard(QObject* cible, std::function<void()> f) {
    QTimer::singleShot(0, cible, std::move(f));
}

// A person can reach a control only when it is shown and enabled.
bool accessible(const QObject* o) {
    if (const auto* w = qobject_cast<const QWidget*>(o))
        return w->isVisible() && w->isEnabled();
    if (const auto* a = qobject_cast<const QAction*>(o))
        return a->isVisible() && a->isEnabled();
    return false;
}

// The rows of a list, tree or table view, depth first: check state ("1", "0", "~" partly,
// "-" without a box), selected, depth, then the text of every column.
void lignesVue(const QAbstractItemView& vue, const QModelIndex& parent, int niveau,
               QList<QStringList>& lignes, QList<QModelIndex>* index = nullptr) {
    const QAbstractItemModel* m = vue.model();
    if (!m)
        return;
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        const QVariant coche = i.data(Qt::CheckStateRole);
        QString etat = QStringLiteral("-");
        if (coche.isValid()) {
            const auto c = static_cast<Qt::CheckState>(coche.toInt());
            etat = c == Qt::Checked     ? QStringLiteral("1")
                   : c == Qt::Unchecked ? QStringLiteral("0")
                                        : QStringLiteral("~");
        }
        QStringList l{etat, bit(vue.selectionModel() && vue.selectionModel()->isSelected(i)),
                      QString::number(niveau)};
        for (int c = 0; c < m->columnCount(parent); ++c)
            l << m->index(r, c, parent).data(Qt::DisplayRole).toString();
        lignes << l;
        if (index)
            *index << i;
        lignesVue(vue, i, niveau + 1, lignes, index);
    }
}

QList<QStringList> lignesTexte(const QString& texte) {
    QList<QStringList> l;
    for (const QString& ligne : texte.split(u'\n'))
        l << QStringList{ligne};
    return l;
}

// The item named by text, or failing that by its position.
int indiceDe(const QStringList& textes, const QString& demande) {
    const qsizetype i = textes.indexOf(demande);
    if (i >= 0)
        return int(i);
    bool ok = false;
    const int n = demande.toInt(&ok);
    return ok && n >= 0 && n < textes.size() ? n : -1;
}

// The row of a view named by its first column's text, or failing that by its position.
QModelIndex elementVue(const QAbstractItemView& v, const QString& demande) {
    QList<QStringList> lignes;
    QList<QModelIndex> index;
    lignesVue(v, v.rootIndex(), 0, lignes, &index);
    QStringList textes;
    for (const QStringList& l : std::as_const(lignes))
        textes << l.value(3);
    const int i = indiceDe(textes, demande);
    return i < 0 ? QModelIndex() : index[i];
}

// As the mouse clicks a row: the selection changes, then the view's "clicked" signal fires.
void cliquerElement(QAbstractItemView* v, const QModelIndex& element,
                    QItemSelectionModel::SelectionFlag mode) {
    plusTard(v, [v, mode, c = QPersistentModelIndex(element)] {
        if (!c.isValid())
            return;
        v->selectionModel()->setCurrentIndex(c, mode | QItemSelectionModel::Rows);
        emit v->clicked(c);
    });
}

// Every action of a menu and of its submenus, depth first, with its depth.
void parcourirMenu(QMenu* menu, int niveau, const std::function<void(QAction*, int)>& f) {
    for (QAction* a : menu->actions()) {
        f(a, niveau);
        if (a->menu())
            parcourirMenu(a->menu(), niveau + 1, f);
    }
}

QString nomAction(const QAction* a) {
    return a->menu() ? a->menu()->objectName() : a->objectName();
}

// The text a key produces, as the keyboard would give it.
QString texteTouche(int touche, Qt::KeyboardModifiers mods) {
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter)
        return QStringLiteral("\r");
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    if (touche >= 0x20 && touche < 0x7f) {
        const QChar c(touche);
        return (mods & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
    }
    return {};
}

} // namespace

TPilote::TPilote(TForm_Principale& principale, bool actif, QObject* parent)
    : QObject(parent), m_principale(principale), m_actif(actif) {
    if (m_actif)
        qApp->installEventFilter(this);
}

// The longest time the event loop went without turning, seen by a 1 ms heartbeat.
class TSondeBoucle final : public QObject {
public:
    TSondeBoucle() {
        m_battement.setTimerType(Qt::PreciseTimer);
        m_battement.setInterval(1);
        connect(&m_battement, &QTimer::timeout, this,
                [this] { m_pire = std::max(m_pire, m_depuis.restart()); });
        m_depuis.start();
        m_battement.start();
    }
    // The longest gap in milliseconds since the last call.
    qint64 releve() {
        const qint64 pire = std::max(m_pire, m_depuis.elapsed());
        m_pire = 0;
        return pire;
    }

private:
    QTimer m_battement;
    QElapsedTimer m_depuis;
    qint64 m_pire = 0;
};

TPilote::~TPilote() {
    if (m_actif)
        qApp->removeEventFilter(this);
}

bool TPilote::demandeParEnvironnement() {
    return qEnvironmentVariable("BAVARDIN_PILOTE") == QLatin1String("1");
}

bool TPilote::eventFilter(QObject* objet, QEvent* e) {
    if (e->type() == QEvent::Show)
        if (auto* d = qobject_cast<QDialog*>(objet); d && d->isWindow()) {
            m_boites.removeAll(d);
            m_boites.append(d);
        }
    return QObject::eventFilter(objet, e);
}

QByteArray TPilote::repondre(const QByteArray& ligne) {
    QStringList champs = QString::fromUtf8(ligne).split(u'\t');
    for (QString& c : champs)
        c = desechapper(c);
    const Reponse r = executer(champs);
    QByteArray sortie;
    for (const QStringList& l : r.lignes) {
        QStringList echappes;
        for (const QString& c : l)
            echappes << echapper(c);
        sortie += echappes.join(u'\t').toUtf8() + '\n';
    }
    sortie += r.erreur.isEmpty() ? QByteArray("ok\n") : ("erreur\t" + echapper(r.erreur).toUtf8() + '\n');
    return sortie;
}

Reponse TPilote::executer(const QStringList& champs) {
    const QString verbe = champs.value(0);
    if (verbe == QLatin1String("ping"))
        return {};
    if (verbe == QLatin1String("connectes"))
        return connectes();
    if (verbe == QLatin1String("machines"))
        return machines();
    if (verbe == QLatin1String("alertes"))
        return alertes();
    if (verbe == QLatin1String("fenetres"))
        return fenetres();

    // The verbs that act, each found once.
    using Verbe = Reponse (TPilote::*)(const QStringList&);
    static const std::pair<const char*, Verbe> kActions[] = {
        {"menu", &TPilote::menu},
        {"action", &TPilote::action},
        {"double-clic", &TPilote::doubleClic},
        {"cliquer", &TPilote::cliquer},
        {"saisir", &TPilote::saisir},
        {"lire", &TPilote::lire},
        {"selectionner", &TPilote::selectionner},
        {"touche", &TPilote::touche},
        {"dialogue", &TPilote::dialogue},
        {"boucle", &TPilote::boucle},
    };
    const auto* trouve = std::find_if(std::begin(kActions), std::end(kActions),
                                      [&](const auto& v) { return verbe == QLatin1String(v.first); });
    if (trouve == std::end(kActions))
        return Reponse::echec(QStringLiteral("demande inconnue : ") + verbe);
    if (!m_actif)
        return Reponse::echec(QStringLiteral("pilotage désactivé (BAVARDIN_PILOTE=1 absent au démarrage)"));
    if (m_principale.arretEnCours())
        return Reponse::echec(QStringLiteral("arrêt en cours"));
    return (this->*trouve->second)(champs);
}

Reponse TPilote::boucle(const QStringList& champs) {
    if (champs.value(1) == QLatin1String("arreter")) {
        m_sonde.reset();
        return {};
    }
    if (!m_sonde) {
        m_sonde = std::make_unique<TSondeBoucle>();
        return {{{QStringLiteral("ecart"), QStringLiteral("0")}}, {}};
    }
    return {{{QStringLiteral("ecart"), QString::number(m_sonde->releve())}}, {}};
}

Reponse TPilote::connectes() const {
    Reponse r;
    if (const TForm_chat* chat = m_principale.chat())
        for (const auto& [nom, m] : chat->presence().ListeConnectes())
            r.lignes << QStringList{nom, m->Adresse, m->Surnom, m->Icone, m->Etat};
    return r;
}

Reponse TPilote::machines() const {
    Reponse r;
    if (const TForm_chat* chat = m_principale.chat())
        for (const QString& nom : chat->presence().ListeMachines())
            r.lignes << QStringList{nom};
    return r;
}

Reponse TPilote::alertes() const {
    const TNotifications& n = m_principale.Notifications();
    return {{{QStringLiteral("etat"), QString::number(n.EtatAlerte())},
             {QStringLiteral("icone"), QString::number(n.IconeCourante())},
             {QStringLiteral("infobulle"), m_principale.Tray()->toolTip()},
             {QStringLiteral("texte"), n.TexteAlerte},
             {QStringLiteral("file"), n.FileAlertes().join(u',')}},
            {}};
}

Reponse TPilote::fenetres() const {
    Reponse r;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        QString texte;
        if (const auto* b = qobject_cast<const QMessageBox*>(w))
            texte = b->text();
        else if (const auto* d = qobject_cast<const QInputDialog*>(w))
            texte = d->labelText();
        r.lignes << QStringList{w->objectName(), QString::fromLatin1(w->metaObject()->className()),
                                w->windowTitle(), texte};
    }
    return r;
}

Reponse TPilote::menu(const QStringList&) {
    m_principale.AvantMenu();
    Reponse r;
    parcourirMenu(m_principale.BcBarPopupMenu(), 0, [&](QAction* a, int niveau) {
        const QVariant image = a->property("image");
        r.lignes << QStringList{QString::number(niveau),
                                nomAction(a),
                                a->text(),
                                bit(a->isVisible()),
                                bit(a->isEnabled()),
                                bit(a->isChecked()),
                                QString::number(image.isValid() ? image.toInt() : -1)};
    });
    return r;
}

Reponse TPilote::action(const QStringList& champs) {
    // A person opens the menu before choosing in it.
    m_principale.AvantMenu();
    const QString demande = champs.value(1);
    QAction* trouvee = nullptr;
    QList<QAction*> chemin, courant;
    auto chercher = [&](bool parNom) {
        std::function<bool(QMenu*)> f = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                courant << a;
                if (!a->isSeparator() && (parNom ? nomAction(a) == demande : a->text() == demande)) {
                    trouvee = a;
                    chemin = courant;
                    return true;
                }
                if (a->menu() && f(a->menu()))
                    return true;
                courant.removeLast();
            }
            return false;
        };
        courant.clear();
        return f(m_principale.BcBarPopupMenu());
    };
    if (demande.isEmpty() || (!chercher(true) && !chercher(false)))
        return Reponse::echec(QStringLiteral("article de menu introuvable : ") + demande);
    if (trouvee->menu())
        return Reponse::echec(QStringLiteral("c'est un sous-menu : ") + demande);
    for (const QAction* a : std::as_const(chemin))
        if (!a->isVisible() || !a->isEnabled())
            return Reponse::echec(QStringLiteral("article caché ou grisé : ") + demande);
    plusTard(trouvee, [a = QPointer<QAction>(trouvee)] {
        if (a)
            a->trigger();
    });
    return {};
}

Reponse TPilote::doubleClic(const QStringList& champs) {
    if (champs.size() < 2) {
        plusTard(m_principale.Tray(),
                 [t = m_principale.Tray()] { emit t->activated(QSystemTrayIcon::DoubleClick); });
        return {};
    }
    // A row of a list: clicked first, as the mouse does, then double-clicked.
    QString erreur;
    auto* v = qobject_cast<QAbstractItemView*>(controleAccessible(champs, &erreur));
    if (!v)
        return Reponse::echec(erreur.isEmpty()
                                  ? QStringLiteral("ce contrôle n'a pas d'éléments : ") + champs.value(2)
                                  : erreur);
    const QModelIndex cible = elementVue(*v, champs.value(3));
    if (!cible.isValid())
        return Reponse::echec(QStringLiteral("élément introuvable : ") + champs.value(3));
    cliquerElement(v, cible, QItemSelectionModel::ClearAndSelect);
    plusTard(v, [v, c = QPersistentModelIndex(cible)] {
        if (c.isValid())
            emit v->doubleClicked(c);
    });
    return {};
}

QWidget* TPilote::fenetre(const QString& nom) const {
    // "Form_PostIt/Courses" names one of several windows of a kind by its accessible name.
    const qsizetype barre = nom.indexOf(u'/');
    const QString objet = barre < 0 ? nom : nom.left(barre);
    QWidget* cachee = nullptr;
    QWidget* montree = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objet && (barre < 0 || w->accessibleName() == nom.mid(barre + 1)))
            (w->isVisible() ? montree : cachee) = w;
    return montree ? montree : cachee;
}

QObject* TPilote::controle(const QString& nomFenetre, const QString& nom, QString* erreur) const {
    QWidget* w = fenetre(nomFenetre);
    if (!w) {
        *erreur = QStringLiteral("fenêtre introuvable : ") + nomFenetre;
        return nullptr;
    }
    QObject* c = nom.isEmpty() ? nullptr : w->findChild<QObject*>(nom);
    if (!c)
        *erreur = QStringLiteral("contrôle introuvable : ") + nomFenetre + u'.' + nom;
    return c;
}

QObject* TPilote::controleAccessible(const QStringList& champs, QString* erreur) const {
    QObject* c = controle(champs.value(1), champs.value(2), erreur);
    if (c && !accessible(c)) {
        *erreur = QStringLiteral("contrôle caché ou grisé : ") + champs.value(2);
        return nullptr;
    }
    return c;
}

Reponse TPilote::cliquer(const QStringList& champs) {
    QString erreur;
    QObject* c = controleAccessible(champs, &erreur);
    if (!c)
        return Reponse::echec(erreur);
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        plusTard(b, [b] { b->click(); });
    else if (auto* a = qobject_cast<QAction*>(c))
        plusTard(a, [a] { a->trigger(); });
    else
        return Reponse::echec(QStringLiteral("ce contrôle ne se clique pas : ") + champs.value(2));
    return {};
}

Reponse TPilote::saisir(const QStringList& champs) {
    QString erreur;
    QObject* c = controleAccessible(champs, &erreur);
    if (!c)
        return Reponse::echec(erreur);
    const QString texte = champs.value(3);
    // Typed as a person types: the edit's "edited" signals fire.
    auto taper = [texte](QLineEdit* e) {
        e->setFocus();
        e->selectAll();
        e->insert(texte);
    };
    if (auto* e = qobject_cast<QLineEdit*>(c))
        plusTard(e, [=] { taper(e); });
    else if (auto* b = qobject_cast<QComboBox*>(c); b && b->isEditable())
        plusTard(b, [=] { taper(b->lineEdit()); });
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(c))
        plusTard(s, [=] {
            if (auto* e = s->findChild<QLineEdit*>())
                taper(e);
            s->interpretText();
        });
    else if (auto* t = qobject_cast<QTextEdit*>(c))
        plusTard(t, [=] {
            t->setFocus();
            t->setPlainText(texte);
        });
    else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
        plusTard(p, [=] {
            p->setFocus();
            p->setPlainText(texte);
        });
    else
        return Reponse::echec(QStringLiteral("ce contrôle ne prend pas de texte : ") + champs.value(2));
    return {};
}

Reponse TPilote::lire(const QStringList& champs) {
    QString erreur;
    QObject* c = controle(champs.value(1), champs.value(2), &erreur);
    if (!c)
        return Reponse::echec(erreur);
    Reponse r;
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        r.lignes << QStringList{b->isCheckable() ? bit(b->isChecked()) : b->text()};
    else if (auto* a = qobject_cast<QAction*>(c))
        r.lignes << QStringList{a->isCheckable() ? bit(a->isChecked()) : a->text()};
    else if (auto* e = qobject_cast<QLineEdit*>(c))
        r.lignes << QStringList{e->text()};
    else if (auto* l = qobject_cast<QLabel*>(c))
        r.lignes << QStringList{l->text()};
    else if (auto* cb = qobject_cast<QComboBox*>(c))
        r.lignes << QStringList{cb->currentText()};
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(c))
        r.lignes << QStringList{s->text()};
    else if (auto* t = qobject_cast<QTextEdit*>(c))
        r.lignes = lignesTexte(t->toPlainText());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(c))
        r.lignes = lignesTexte(p->toPlainText());
    else if (auto* o = qobject_cast<QTabWidget*>(c))
        r.lignes << QStringList{o->tabText(o->currentIndex())};
    else if (auto* o = qobject_cast<QTabBar*>(c))
        r.lignes << QStringList{o->tabText(o->currentIndex())};
    else if (auto* v = qobject_cast<QAbstractItemView*>(c))
        lignesVue(*v, v->rootIndex(), 0, r.lignes);
    else if (auto* g = qobject_cast<QGroupBox*>(c))
        r.lignes << QStringList{g->isCheckable() ? bit(g->isChecked()) : g->title()};
    else if (auto* sb = qobject_cast<QStatusBar*>(c))
        r.lignes << QStringList{sb->currentMessage()};
    else if (auto* pb = qobject_cast<QProgressBar*>(c))
        r.lignes << QStringList{QString::number(pb->value())};
    else
        return Reponse::echec(QStringLiteral("ce contrôle ne se lit pas : ") + champs.value(2));
    return r;
}

Reponse TPilote::selectionner(const QStringList& champs) {
    QString erreur;
    QObject* c = controleAccessible(champs, &erreur);
    if (!c)
        return Reponse::echec(erreur);
    const QString demande = champs.value(3);
    const QString introuvable = QStringLiteral("élément introuvable : ") + demande;
    // Tab widgets and tab bars alike: the enabled tab of that text, accelerator marks aside.
    auto choisirOnglet = [&](auto* o) -> Reponse {
        QStringList textes;
        for (int i = 0; i < o->count(); ++i)
            textes << sansEsperluette(o->tabText(i));
        const int i = indiceDe(textes, sansEsperluette(demande));
        if (i < 0 || !o->isTabEnabled(i))
            return Reponse::echec(introuvable);
        plusTard(o, [=] { o->setCurrentIndex(i); });
        return {};
    };
    if (auto* cb = qobject_cast<QComboBox*>(c)) {
        QStringList textes;
        for (int i = 0; i < cb->count(); ++i)
            textes << cb->itemText(i);
        const int i = indiceDe(textes, demande);
        if (i < 0)
            return Reponse::echec(introuvable);
        // As a person picks it: the "activated" signals fire too.
        plusTard(cb, [=] {
            cb->setCurrentIndex(i);
            emit cb->activated(i);
            emit cb->textActivated(cb->itemText(i));
        });
    } else if (auto* o = qobject_cast<QTabWidget*>(c)) {
        return choisirOnglet(o);
    } else if (auto* b = qobject_cast<QTabBar*>(c)) {
        return choisirOnglet(b);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(c)) {
        const QModelIndex cible = elementVue(*v, demande);
        if (!cible.isValid())
            return Reponse::echec(introuvable);
        // A click on the row; "ajouter" is a Ctrl+click that adds it to the others.
        const bool ajouter = champs.value(4) == QLatin1String("ajouter");
        cliquerElement(v, cible, ajouter ? QItemSelectionModel::Toggle : QItemSelectionModel::ClearAndSelect);
    } else {
        return Reponse::echec(QStringLiteral("ce contrôle n'a pas d'éléments : ") + champs.value(2));
    }
    return {};
}

Reponse TPilote::touche(const QStringList& champs) {
    QString erreur;
    QObject* c = controleAccessible(champs, &erreur);
    if (!c)
        return Reponse::echec(erreur);
    auto* w = qobject_cast<QWidget*>(c);
    if (!w)
        return Reponse::echec(QStringLiteral("ce contrôle ne prend pas le clavier : ") + champs.value(2));
    const QKeySequence sequence = QKeySequence::fromString(champs.value(3), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return Reponse::echec(QStringLiteral("touche inconnue : ") + champs.value(3));
    plusTard(w, [w, sequence] {
        w->setFocus();
        for (int i = 0; i < sequence.count(); ++i) {
            const int touche = sequence[i].key();
            const Qt::KeyboardModifiers mods = sequence[i].keyboardModifiers();
            const QString texte = texteTouche(touche, mods);
            // A shortcut takes the key first, as it does for a key typed on the keyboard.
            if (qt_sendShortcutOverrideEvent(w, 0, touche, mods, texte))
                continue;
            QKeyEvent appui(QEvent::KeyPress, touche, mods, texte);
            QCoreApplication::sendEvent(w, &appui);
            QKeyEvent relache(QEvent::KeyRelease, touche, mods, texte);
            QCoreApplication::sendEvent(w, &relache);
        }
    });
    return {};
}

QDialog* TPilote::boiteDevant() const {
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible())
        return d;
    for (auto it = m_boites.crbegin(); it != m_boites.crend(); ++it)
        if (*it && (*it)->isVisible())
            return *it;
    return nullptr;
}

Reponse TPilote::dialogue(const QStringList& champs) {
    QDialog* d = boiteDevant();
    if (!d)
        return Reponse::echec(QStringLiteral("aucune boîte de dialogue ouverte"));
    const QString bouton = sansEsperluette(champs.value(1));
    const bool aTaper = champs.size() > 2;
    const QString texte = champs.value(2);
    QAbstractButton* cible = nullptr;
    QStringList boutons;
    auto chercher = [&] {
        cible = nullptr;
        boutons.clear();
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>()) {
            if (b->text().isEmpty() || !b->isVisible())
                continue;
            if (!b->isEnabled()) {
                boutons << sansEsperluette(b->text()) + QStringLiteral(" (inactif)");
                continue;
            }
            boutons << sansEsperluette(b->text());
            if (!cible && sansEsperluette(b->text()) == bouton)
                cible = b;
        }
    };
    // A file box enables its accept button only once the name is in and its folder is read,
    // which its model does in the background: the name goes in first, then a bounded wait.
    if (auto* f = qobject_cast<QFileDialog*>(d); f && aTaper) {
        const QPointer<QDialog> boite(d);
        // Typed as a person types it: selectFile leaves alone an entry that has the focus.
        if (auto* nom = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nom->setText(texte);
        else
            f->selectFile(texte);
        QElapsedTimer attente;
        attente.start();
        for (chercher(); !cible && boite && attente.elapsed() < 2000; chercher())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!boite)
            return Reponse::echec(QStringLiteral("la boîte s'est fermée"));
    } else {
        chercher();
    }
    if (!cible)
        return Reponse::echec(QStringLiteral("bouton introuvable : ") + bouton +
                              QStringLiteral(" (boutons : ") + boutons.join(QStringLiteral(", ")) + u')');
    QLineEdit* zone = nullptr;
    if (aTaper && !qobject_cast<QInputDialog*>(d) && !qobject_cast<QFileDialog*>(d)) {
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (e->isVisible()) {
                zone = e;
                break;
            }
        if (!zone)
            return Reponse::echec(QStringLiteral("cette boîte n'a pas de zone de saisie"));
    }
    plusTard(cible, [=, boite = QPointer<QDialog>(d), z = QPointer<QLineEdit>(zone)] {
        if (aTaper && boite) {
            if (auto* i = qobject_cast<QInputDialog*>(boite.data())) {
                if (i->inputMode() == QInputDialog::IntInput)
                    i->setIntValue(texte.toInt());
                else if (i->inputMode() == QInputDialog::DoubleInput)
                    i->setDoubleValue(texte.toDouble());
                else
                    i->setTextValue(texte);
            } else if (z) {
                z->setText(texte);
            }
        }
        cible->click();
    });
    return {};
}
