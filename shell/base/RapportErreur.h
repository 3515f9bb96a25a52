// The general error report: an error that no handler caught is shown (and written to stderr)
// without stopping the program. Steps of the start and the stop run guarded by it, so that one
// bad setting never keeps the program from starting or from ending in order.
#pragma once

#include "core/Erreurs.h"

#include <QString>

// Shows the error in a box that does not stop the event loop.
void RapportErreur(const QString& message);

// Runs one step; an error of ours is reported and the caller goes on with the next step.
template <class Etape> void SansInterruption(Etape&& etape) {
    try {
        etape();
    } catch (const EBavardin& e) {
        RapportErreur(e.message());
    }
}
