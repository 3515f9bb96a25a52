// Hostile RTF: reading never crashes, hangs or leaves the document half-changed when the input
// is refused, and whatever was read writes out as RTF that reads back, without fault, to the
// same text and writes out to the same bytes again.
#include "messaging/Rtf.h"

#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

namespace {

QString texteDe(const QTextDocument& doc) {
    QStringList blocs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocs << b.text();
    return blocs.join(QLatin1Char('\n'));
}

void verifier(QByteArrayView octets) {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("avant"));
    const rtf::Lecture l = rtf::lire(octets, doc);
    if (l.ok != rtf::estRtf(octets))
        std::abort();
    if (!l.ok) {
        if (l.erreur.isEmpty() || texteDe(doc) != QLatin1String("avant"))
            std::abort();
        return;
    }
    const QByteArray ecrit = rtf::ecrire(doc);
    QTextDocument relu;
    const rtf::Lecture r = rtf::lire(ecrit, relu);
    if (!r.ok || !r.erreur.isEmpty() || texteDe(relu) != texteDe(doc) || rtf::ecrire(relu) != ecrit)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    verifier(octets);
    // Most mutations lose the header: read them as the body of a document too.
    if (!rtf::estRtf(octets))
        verifier(QByteArray("{\\rtf1 ") + octets.toByteArray());
    return 0;
}
