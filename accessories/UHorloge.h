// The desktop clock: a frameless, stay-on-top, optionally translucent window with the time and
// the date, its own fonts and colours per label, a context menu, and a five-second hiding on a
// double click that lets the user see what lies under it. Closing it frees it.
#pragma once

#include <QDateTime>
#include <QMetaObject>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>

class IPrincipale;
class ILanceurProgrammes;
class QAction;
class QFrame;
class QLabel;
class TMenuBarre;

class TForm_Horloge final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Horloge)

public:
    using Maintenant = std::function<QDateTime()>;
    static constexpr int kMasquageMs = 5000;

    // maintenant gives the current moment (the system clock when empty).
    TForm_Horloge(IPrincipale& principale, ILanceurProgrammes& lanceur, QWidget* parent = nullptr,
                  Maintenant maintenant = {});
    ~TForm_Horloge() override;

    // The one-second tick: texts, date panel, widths.
    void Timer1Timer();
    // The target of the font and colour commands (the label last right-clicked).
    QLabel* cible() const { return m_cible; }
    void choisirCible(QLabel* label);

    void popup_FontClick();
    void Popup_CouleurClick();
    void Mettrejourladateetlheure1Click();
    void Afficherlessecondes1Click();
    void Afficherladate1Click();
    void Horlogevisibleaudemarrage1Click();
    // What the font and colour dialogs do on OK, for the target label and its panel.
    void appliquerPolice(const QFont& police, const QColor& couleur);
    void appliquerCouleurFond(const QColor& couleur);

    // The double click's hiding: hidden now, shown again after kMasquageMs of the event loop.
    void cacherUnMoment();
    bool masquee() const { return m_masquage.isActive(); }
    QTimer& minuterieMasquage() { return m_masquage; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    void lireApparence(QLabel* label, QFrame* panel);
    void miseEnPage();
    void reapparaitre();
    void prendreDesactivation();
    void lacherDesactivation();
    void restaurerPosition();
    void sauverPosition();
    QFrame* panelDe(QLabel* label) const;

    IPrincipale& m_principale;
    ILanceurProgrammes& m_lanceur;
    Maintenant m_maintenant;
    QTimer m_minuterie;
    QTimer m_masquage;
    QMetaObject::Connection m_desactivation;
    bool m_glisse = false;
    QPoint m_decalage;

    QFrame* m_panelHeure = nullptr;
    QFrame* m_panelDate = nullptr;
    QLabel* m_labelHeure = nullptr;
    QLabel* m_labelDate = nullptr;
    QLabel* m_cible = nullptr;
    TMenuBarre* m_menu = nullptr;
    QAction* m_font = nullptr;
    QAction* m_couleur = nullptr;
    QAction* m_secondes = nullptr;
    QAction* m_date = nullptr;
    QAction* m_auLancement = nullptr;
};
