// Hostile POP3 servers: the reply reader never crashes or hangs, never gives back more than it
// was sent, and the reply helpers take whatever the replies hold.
#include "mail/ReponsesPop.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // The first byte says which of eight replies have a block, the second how the bytes arrive.
    const uint8_t blocs = data[0];
    const size_t morceau = data[1] % 64 + 1;
    const QByteArrayView flux(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    TLecteurReponsesPop l;
    for (int i = 0; i < 8; ++i)
        l.attendre((blocs >> i) & 1);
    qsizetype rendu = 0;
    for (qsizetype debut = 0; debut < flux.size(); debut += qsizetype(morceau)) {
        if (!l.ajouter(flux.sliced(debut, std::min<qsizetype>(qsizetype(morceau), flux.size() - debut))))
            break;
        while (std::optional<ReponsePop> r = l.suivante()) {
            if (r->statut.size() > TLecteurReponsesPop::kLigneStatutMax)
                std::abort();
            // A block line loses its stuffing dot and may gain a CR: never more than twice the input.
            rendu += r->statut.size() + r->donnees.size();
            if (rendu > 2 * flux.size() + 2)
                std::abort();
            (void)DeuxNombres(r->statut);
            for (const auto& [n, uid] : LireUidl(r->donnees))
                if (n < 0 || uid.isEmpty() || uid.size() > 70)
                    std::abort();
        }
    }
    return 0;
}
