#include "directory/ImportCsv.h"

#include "core/Cp1252.h"
#include "directory/FichierIni.h"

#include <QStringDecoder>

QString ChampCSV(QStringView ligne, int n) {
    if (n < 1)
        return {};
    qsizetype debut = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype sep = ligne.indexOf(u';', debut);
        if (sep < 0)
            return {};
        debut = sep + 1;
    }
    const qsizetype fin = ligne.indexOf(u';', debut);
    return ligne.sliced(debut, (fin < 0 ? ligne.size() : fin) - debut).toString();
}

QString decoderTexteCsv(QByteArrayView octets) {
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    const bool bom = octets.startsWith(QByteArrayView(kBom, 3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texte = utf8(bom ? octets.sliced(3) : octets);
    if (!utf8.hasError())
        return texte;
    return cp1252::decode(octets);
}

QList<FicheTelephone> analyserCsv(QByteArrayView octets) {
    const QString texte = decoderTexteCsv(octets);
    const QStringView t(texte);
    QList<FicheTelephone> fiches;
    qsizetype debut = 0;
    while (debut < t.size()) {
        qsizetype fin = debut;
        while (fin < t.size() && t[fin] != u'\r' && t[fin] != u'\n')
            ++fin;
        const QStringView ligne = t.sliced(debut, fin - debut);
        debut = fin + 1;
        if (fin + 1 < t.size() && t[fin] == u'\r' && t[fin + 1] == u'\n')
            ++debut;

        // One walk over the line instead of ten calls of ChampCSV, with the same result.
        FicheTelephone f;
        qsizetype d = 0;
        for (size_t i = 0; i < kChampsCsv.size() && d <= ligne.size(); ++i) {
            qsizetype sep = ligne.indexOf(u';', d);
            if (sep < 0)
                sep = ligne.size();
            f.*kChampsCsv[i] = ligne.sliced(d, sep - d).toString();
            d = sep + 1;
        }
        if (f.Nom.trimmed().isEmpty())
            continue;
        fiches.append(std::move(f));
    }
    return fiches;
}

QList<FicheTelephone> lireFichierCsv(const QString& chemin) {
    return analyserCsv(lireFichierEntier(chemin));
}
