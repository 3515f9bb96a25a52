#include "accessories/Geometrie.h"

#include <algorithm>

QPoint PositionVisible(const QRect& fenetre, const QList<QRect>& ecrans, const QRect& principal) {
    const int minL = std::min(20, std::max(1, fenetre.width()));
    const int minH = std::min(20, std::max(1, fenetre.height()));
    for (const QRect& e : ecrans) {
        const QRect commun = e.intersected(fenetre);
        if (commun.width() >= minL && commun.height() >= minH)
            return fenetre.topLeft();
    }
    if (principal.isEmpty())
        return fenetre.topLeft();
    // Kept as near as possible to where it was; a window larger than the screen shows its corner.
    const int x =
        std::max(principal.left(), std::min(fenetre.left(), principal.right() + 1 - fenetre.width()));
    const int y =
        std::max(principal.top(), std::min(fenetre.top(), principal.bottom() + 1 - fenetre.height()));
    return {x, y};
}
