// Hostile update copies: the version record reader never crashes or reads past the bytes, and
// what it accepts prints as a record that reads back the same.
#include "core/Version.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<NumeroVersion> v = LireVersion(octets);
    if (!v)
        return 0;
    for (int n : {v->majeur, v->mineur, v->version, v->construction})
        if (n < 0 || n > 0xFFFF)
            std::abort();
    const QByteArray texte = TexteVersion(v).toLatin1();
    if (!texte.startsWith(" V") ||
        LireVersion(QByteArray("bavardin_version_record:").toUpper() + texte.mid(2) + ';') != v)
        std::abort();
    return 0;
}
