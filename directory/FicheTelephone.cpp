/*
 * Turns an origin into its stored text and compares two entries' ten fields through the field
 * table, origin aside.
 */
#include "directory/FicheTelephone.h"

QString texteOrigine(Origine origine) {
    return origine == Origine::Public ? QStringLiteral("PUBLIC") : QStringLiteral("PRIVE");
}

bool FicheTelephone::memesChamps(const FicheTelephone& autre) const {
    for (const ChampFiche& c : kChampsFiche)
        if (this->*c.membre != autre.*c.membre)
            return false;
    return true;
}
