/*
 * Gathers each screen's usable area and asks PositionVisible where the window's frame may stay;
 * the window moves only when that corner differs, and not at all without a primary screen.
 */
#include "accessories/EcranVisible.h"

#include "accessories/Geometrie.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void RamenerSurEcran(QWidget& fenetre) {
    const QScreen* principal = QGuiApplication::primaryScreen();
    if (!principal)
        return;
    QList<QRect> ecrans;
    for (const QScreen* s : QGuiApplication::screens())
        ecrans << s->availableGeometry();
    const QRect cadre(fenetre.pos(), fenetre.size());
    const QPoint p = PositionVisible(cadre, ecrans, principal->availableGeometry());
    if (p != cadre.topLeft())
        fenetre.move(p);
}
