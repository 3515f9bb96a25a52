/*
 * Splits text into lines and the lines into fields at each ";", fills entries in kChampsCsv's
 * order and drops lines without a name.
 */
#include "directory/ImportCsv.h"

#include "core/Cp1252.h"
#include "core/o_Fonctions.h"
#include "directory/FichierIni.h"

// Example: ChampCSV("a;b;c", 2) steps past the first ";", starts at 2 and stops at the next ";",
// giving "b"; with "a" it runs out of ";" and gives empty.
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

QList<FicheTelephone> analyserCsv(QByteArrayView octets) {
    // An export of another program may be in UTF-8.
    const QString texte = cp1252::decodeUnlessUtf8(octets);
    QList<FicheTelephone> fiches;
    LecteurLignes lignes(texte);
    QStringView ligne;
    while (lignes.suivante(ligne)) {
        // One walk over the line instead of ten calls of ChampCSV, with the same result.
        FicheTelephone f;
        qsizetype d = 0;
        // d passes the line's size after its last field, which ends the walk: "a;b" fills Prenom
        // and Nom and leaves the other eight fields empty.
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
