// Hostile presence datagrams: the splitter and the order handling never crash or hang, and the
// connected-machine table stays consistent (one entry per name, every lookup agreeing).
#include "core/Ucontexte.h"
#include "messaging/Presence.h"
#include "tests/support/DoubluresPresence.h"

#include <QSet>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TContexte ctx(QStringLiteral("Bavardin"), QStringLiteral(":memory:"));
    static HotePresenceNul hote;
    DiffuseurEnregistreur diffuseur;
    TPresence p(hote, diffuseur, QStringLiteral("PC-FUZZ"));
    // The input is a run of datagrams separated by newlines; the first byte chooses the forum.
    const QByteArray tout(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    hote.forum = !tout.isEmpty() && (tout[0] & 1);
    for (const QByteArray& d : tout.split('\n')) {
        const ChampsDatagramme c = DecouperDatagramme(d);
        if (c.F1.size() > d.size() || c.F2.size() + c.F3.size() + c.F4.size() > d.size())
            std::abort();
        p.TraiterDatagramme(d, QStringLiteral("198.18.0.5"));
    }
    QSet<QString> vus;
    for (const auto& [nom, m] : p.ListeConnectes()) {
        if (vus.contains(nom.toLower()) || !p.EstConnecte(nom) || p.machine(nom) != m.get() ||
            p.indexMachine(nom) < 0)
            std::abort();
        vus.insert(nom.toLower());
    }
    for (const QByteArray& d : diffuseur.envoyes)
        if (d.isEmpty())
            std::abort();
    const QList<EntreeConnecte> entrees = p.EntreesConnectes(QStringLiteral(" sur "), 108);
    if (entrees.size() != vus.size())
        std::abort();
    for (const EntreeConnecte& e : entrees)
        if (e.image < 0 || e.image >= 108 || e.icone < 0 || e.icone >= 108 || e.machine < 0)
            std::abort();
    return 0;
}
