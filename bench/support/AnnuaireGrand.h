// A large phone directory in the benchmark's private HOME: 10,000 private entries in the store,
// 10,000 public ones in their file, and a 100,000-line CSV file to import.
#pragma once

#include "core/Reglages.h"
#include "core/o_Fonctions.h"
#include "directory/Annuaire.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace annuairegrand {

inline constexpr int kPrives = 10000;
inline constexpr int kPublics = 10000;
inline constexpr int kLignesCsv = 100000;

// The benchmark's private HOME holds the files.
inline QString dossier() {
    return qEnvironmentVariable("HOME");
}

// Names as a French directory holds them: accents, both cases, particles, digits now and then.
inline QString nom(int i) {
    static const char16_t* const racines[] = {u"Dupont", u"élodie", u"Éric",   u"d'Artagnan", u"Lefèvre",
                                              u"Ménard", u"zoé",    u"Çelik",  u"Ôtsuka",     u"Martin",
                                              u"Bœuf",   u"3M",     u"Nguyen", u"Dubois",     u"Œuvray"};
    return QString::fromUtf16(racines[i % 15]) + QString::number(i / 15);
}

inline FicheTelephone fiche(int i) {
    FicheTelephone f;
    f.Nom = nom(i);
    f.Prenom = QStringLiteral("Prénom %1").arg(i);
    f.Numero = QStringLiteral("01 23 45 %1").arg(i % 100, 2, 10, QLatin1Char('0'));
    f.NumeroPro = QStringLiteral("02 98 76 54 32");
    f.NumeroPortable = QStringLiteral("06 12 34 56 78");
    f.Adresse = QStringLiteral("%1 rue de la Paix").arg(i);
    f.CodePostal = QStringLiteral("75002");
    f.Ville = QStringLiteral("Paris");
    f.EMail = QStringLiteral("personne%1@exemple.fr").arg(i);
    f.WWW = QStringLiteral("http://exemple.fr/%1").arg(i);
    return f;
}

// Writes the store's entries, public.annuaire and import.csv, and turns the public file on.
inline void preparer() {
    reglages::FichierTelephonePrive.ecrire(QString());
    reglages::UtiliserAnnuairePublic.ecrire(false);
    {
        Annuaire a;
        for (int i = 0; i < kPrives; ++i)
            a.Ajouter(fiche(i));
        a.SauverAnnuaire();
    }
    QList<FicheTelephone> publiques;
    for (int i = 0; i < kPublics; ++i)
        publiques << fiche(kPrives + i);
    // The private file's keys differ only for the professional number: good enough as a public file.
    const QString publique = dossier() + QStringLiteral("/public.annuaire");
    ecrireFichierAtomique(publique, Annuaire::texteAnnuairePrive(publiques));
    reglages::FichierTelephonePublic.ecrire(publique);
    reglages::UtiliserAnnuairePublic.ecrire(true);

    QByteArray csv;
    for (int i = 0; i < kLignesCsv; ++i) {
        const FicheTelephone f = fiche(i);
        csv += (QStringList{f.Prenom, f.Nom, f.EMail, f.Adresse, f.Ville, f.CodePostal, f.Numero,
                            f.NumeroPortable, f.WWW, f.NumeroPro}
                    .join(u';') +
                QStringLiteral("\r\n"))
                   .toUtf8();
    }
    ecrireFichierAtomique(dossier() + QStringLiteral("/import.csv"), csv);
}

} // namespace annuairegrand
