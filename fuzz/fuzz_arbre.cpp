// Hostile tree files: the three files are read into a tree of consistent depths, written back and
// read again unchanged.
#include "messaging/StockMessages.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input holds the three files, separated by the byte 0xFF.
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\xff');
    const ArbreLu lu = AnalyserArbre(parts.value(0), parts.value(1), parts.value(2));
    int precedent = -1;
    for (const NoeudStocke& n : lu.noeuds) {
        if (n.niveau < 0 || n.niveau > precedent + 1)
            std::abort();
        precedent = n.niveau;
    }
    // Captions that begin with blanks read as deeper nodes: compare those that do not.
    QList<NoeudStocke> propres;
    for (NoeudStocke n : lu.noeuds)
        if (!n.libelle.startsWith(u' ') && !n.libelle.startsWith(u'\t') && !n.libelle.contains(u'\r') &&
            !n.libelle.contains(u'\n') && n.libelle != QStringLiteral("\x1a")) {
            n.niveau = std::min(n.niveau, propres.isEmpty() ? 0 : propres.last().niveau + 1);
            propres << n;
        }
    QByteArray numeros, images;
    for (const NoeudStocke& n : propres) {
        numeros += QByteArray::number(n.numero) + "\r\n";
        images += QByteArray::number(n.image) + "\r\n";
    }
    const ArbreLu relu = AnalyserArbre(TexteArbre(propres), numeros, images);
    if (relu.noeuds != propres || !relu.anomalies.isEmpty())
        std::abort();
    return 0;
}
