// Hostile CSV imports: never crash or hang; every entry has a name; the one-pass parse gives
// exactly what ChampCSV gives field by field over the decoded lines.
#include "core/Cp1252.h"
#include "directory/ImportCsv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<FicheTelephone> fiches = analyserCsv(octets);

    const QString texte = cp1252::decodeUnlessUtf8(octets);
    QString normalise = texte;
    normalise.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lignes = normalise.split(u'\n');
    if (normalise.endsWith(u'\n'))
        lignes.removeLast();
    qsizetype k = 0;
    for (const QString& ligne : lignes) {
        if (ChampCSV(ligne, 2).trimmed().isEmpty())
            continue;
        if (k >= fiches.size())
            std::abort();
        const FicheTelephone& f = fiches[k++];
        for (int n = 1; n <= 10; ++n)
            if (f.*kChampsCsv[size_t(n - 1)] != ChampCSV(ligne, n))
                std::abort();
        if (f.origine != Origine::Prive)
            std::abort();
    }
    if (k != fiches.size())
        std::abort();
    return 0;
}
