// Hostile directory files: the reader must never crash or hang, what it read must write out and
// read back the same, and no value, whatever it holds, may add a section to a written file.
#include "core/Cp1252.h"
#include "directory/Annuaire.h"
#include "directory/FichierIni.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView octets(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const FichierIni lu = FichierIni::analyser(octets);
    const QByteArray ecrit = lu.octets();
    const FichierIni relu = FichierIni::analyser(ecrit);
    const QStringList sections = lu.sections();
    // UTF-8 text turns what Windows-1252 lacks into "?", which may merge two names on the way.
    if (!octets.startsWith("\xEF\xBB\xBF")) {
        if (relu.octets() != ecrit || relu.sections() != sections)
            std::abort();
        for (const QString& s : sections)
            if (relu.lireChaine(s, QStringLiteral("Nom"), QStringLiteral("\1")) !=
                lu.lireChaine(s, QStringLiteral("Nom"), QStringLiteral("\1")))
                std::abort();
    }

    // Written again as private entries, each gives exactly one section.
    QList<FicheTelephone> fiches = Annuaire::fichesDe(lu);
    if (fiches.size() > sections.size())
        std::abort();
    for (FicheTelephone& f : fiches)
        f.origine = Origine::Prive;
    const FichierIni prive = FichierIni::analyser(Annuaire::texteAnnuairePrive(fiches));
    if (prive.nombreSections() != fiches.size())
        std::abort();

    // The input as one value: one section, one key, whatever line breaks it holds.
    FichierIni un;
    un.ecrireChaine(QStringLiteral("TEL0"), QStringLiteral("Nom"), cp1252::decode(octets));
    const FichierIni unRelu = FichierIni::analyser(un.octets());
    if (unRelu.sections() != QStringList{QStringLiteral("TEL0")})
        std::abort();
    return 0;
}
