// Keeps a window restored from the store within reach: a window whose stored place no screen
// shows any more moves onto the primary screen.
#pragma once

class QWidget;

void RamenerSurEcran(QWidget& fenetre);
