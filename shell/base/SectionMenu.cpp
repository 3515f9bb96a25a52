#include "shell/base/SectionMenu.h"

#include <QAction>
#include <QMenu>

QAction* TSectionMenu::ajouter(const QString& texte, const QIcon& icone, int image,
                               std::function<void()> clic) {
    auto* a = new QAction(icone, texte, &m_menu);
    a->setProperty("image", image);
    if (clic)
        QObject::connect(a, &QAction::triggered, a, std::move(clic));
    m_menu.insertAction(m_avant, a);
    m_actions.append(a);
    return a;
}

void TSectionMenu::vider() {
    for (const QPointer<QAction>& a : std::as_const(m_actions))
        if (a) {
            m_menu.removeAction(a);
            a->deleteLater();
        }
    m_actions.clear();
}

QList<QAction*> TSectionMenu::actions() const {
    QList<QAction*> r;
    for (const QPointer<QAction>& a : m_actions)
        if (a)
            r.append(a);
    return r;
}
