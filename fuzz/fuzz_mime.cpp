// Hostile mails: reading one never crashes or hangs, and what it shows on one line holds no
// line break or control character.
#include "mail/Mime.h"

#include <cstdint>
#include <cstdlib>

namespace {

void surUneLigne(const QString& t) {
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MessageLu m =
        LireMessage(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QString& t : {m.nomExpediteur, m.adresseExpediteur, m.destinataires, m.copies, m.sujet})
        surUneLigne(t);
    for (const PartieMessage& p : m.parties)
        if (p.pieceJointe)
            surUneLigne(p.nomFichier);
    return 0;
}
