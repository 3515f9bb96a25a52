// Hostile /proc and /etc files for the machine examination's readers: never a crash or a hang,
// and what they report stays within what the text could hold.
#include "accessories/RapportMachine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const InfoProcesseur p = AnalyserCpuinfo(octets);
    if (p.processeurs < 0 || p.processeurs > octets.size() || p.boitiers < 0 || p.boitiers > octets.size() ||
        p.mhz < 0 || p.coeurs < 0)
        std::abort();

    for (auto [nom, valeur] : AnalyserMeminfo(octets).asKeyValueRange())
        if (valeur < 0 || nom.contains(u'\n'))
            std::abort();

    for (const PointMontage& m : AnalyserMontages(octets)) {
        if (m.peripherique.isEmpty() || m.dossier.isEmpty() || m.type.isEmpty() || m.dossier.contains(u'\n'))
            std::abort();
        // A point that is not an absolute path is never asked for its size.
        if (GenreDe(m) == GenreMontage::Local && !m.dossier.startsWith(u'/'))
            std::abort();
    }

    for (auto [cle, valeur] : AnalyserOsRelease(octets).asKeyValueRange())
        if (cle.isEmpty() || cle.contains(u'\n') || valeur.contains(u'\n'))
            std::abort();
    return 0;
}
