// One entry of the phone directory: the ten shown fields and where the entry comes from, with
// the tables that map each field to its stored list and its keys in the directory files.
#pragma once

#include <QString>
#include <array>

enum class Origine { Prive, Public };

// "PRIVE" or "PUBLIC", as the directory's lists keep them.
QString texteOrigine(Origine origine);

struct FicheTelephone {
    QString Nom;
    QString Prenom;
    QString Numero;
    QString NumeroPro;
    QString NumeroPortable;
    QString Adresse;
    QString CodePostal;
    QString Ville;
    QString EMail;
    QString WWW;
    Origine origine = Origine::Prive;

    // The ten fields only: the origin is not part of what the user sees or edits.
    bool memesChamps(const FicheTelephone& autre) const;
    bool operator==(const FicheTelephone&) const = default;
};

// One field with its names: its list in the store (also the key written to the private file)
// and the key read from a public file, which differs for the professional number.
struct ChampFiche {
    QString FicheTelephone::*membre;
    const char* cleListe;
    const char* clePublique;
};

// In the order of the store's lists and of the private file's keys.
inline constexpr std::array<ChampFiche, 10> kChampsFiche{{
    {&FicheTelephone::Nom, "Nom", "Nom"},
    {&FicheTelephone::Prenom, "Prenom", "Prenom"},
    {&FicheTelephone::Numero, "Numero", "Numero"},
    {&FicheTelephone::NumeroPro, "NumeroPro", "NumeroProfessionnel"},
    {&FicheTelephone::NumeroPortable, "NumeroPortable", "NumeroPortable"},
    {&FicheTelephone::Adresse, "Adresse", "Adresse"},
    {&FicheTelephone::CodePostal, "CodePostal", "CodePostal"},
    {&FicheTelephone::Ville, "Ville", "Ville"},
    {&FicheTelephone::EMail, "EMail", "Email"},
    {&FicheTelephone::WWW, "WWW", "WWW"},
}};

// The fields of a CSV line, in the order the import reads them.
inline constexpr std::array<QString FicheTelephone::*, 10> kChampsCsv{
    &FicheTelephone::Prenom, &FicheTelephone::Nom,
    &FicheTelephone::EMail,  &FicheTelephone::Adresse,
    &FicheTelephone::Ville,  &FicheTelephone::CodePostal,
    &FicheTelephone::Numero, &FicheTelephone::NumeroPortable,
    &FicheTelephone::WWW,    &FicheTelephone::NumeroPro};
