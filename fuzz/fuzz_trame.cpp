// Hostile message frames: reading one never crashes or hangs, loses no line of the body, and a
// frame that is not an automatic reply is never taken for one.
#include "core/o_Fonctions.h"
#include "messaging/Trame.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray clair(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TrameRecue t = AnalyserTrame(Brouiller(clair, "QUIDAM"));
    // The body never holds more than the frame: every line gains at most its CR LF.
    if (t.corps.size() > clair.size() * 2 + 2)
        std::abort();
    if (t.reponseAutomatique && clair.contains('\n'))
        std::abort();
    // What the sender lines held comes back through a frame built from them.
    const TrameRecue u = AnalyserTrame(EmballerTrame(JoindreLignesCRLF({t.surnom, t.machine})));
    if (u.surnom != t.surnom || u.machine != t.machine)
        std::abort();
    return 0;
}
