// A run of menu items built at run time (the people section of the tray menu, a submenu's
// entries): it remembers exactly the actions it inserted, so that emptying it removes those
// and nothing else.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QIcon;
class QMenu;

class TSectionMenu final {
public:
    // Items go before `avant` (an action of the menu), or at the end when it is null.
    explicit TSectionMenu(QMenu& menu, QAction* avant = nullptr) : m_menu(menu), m_avant(avant) {}
    TSectionMenu(const TSectionMenu&) = delete;
    TSectionMenu& operator=(const TSectionMenu&) = delete;
    ~TSectionMenu() = default;

    // Appends one item after those of the section; `image` is its picture index (kept as the
    // action's property "image"), -1 for none.
    QAction* ajouter(const QString& texte, const QIcon& icone, int image, std::function<void()> clic);
    // Removes the section's items from the menu; they are deleted once control returns to the
    // event loop, since one of them may be the item being clicked.
    void vider();
    QList<QAction*> actions() const;

private:
    QMenu& m_menu;
    QPointer<QAction> m_avant;
    QList<QPointer<QAction>> m_actions;
};
