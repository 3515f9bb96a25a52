// Where a window restored from the store may go: a place that no screen shows any more (a
// screen unplugged since) would leave it out of reach.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// The window's top-left corner, unchanged when at least a 20 x 20 piece of it (or all of a
// smaller window) lies on one of the screens; otherwise moved inside the primary screen.
QPoint PositionVisible(const QRect& fenetre, const QList<QRect>& ecrans, const QRect& principal);
