// The ".rdv" import: our own reader of ini-style text in Windows-1252 (sections and keys without
// regard to case, the first of duplicates wins, values kept whole) and the yearly rendez-vous
// events built from its sections RV0, RV1, … up to the first missing one.
#pragma once

#include "scheduler/Evenements.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

class TIni final {
public:
    bool SectionExiste(const QString& section) const;
    // The value, or the default when the section or the key is missing.
    QString LireChaine(const QString& section, const QString& cle, const QString& defaut = {}) const;

private:
    friend TIni LireIni(const QByteArray& octets);
    struct Section {
        QHash<QString, QString> valeurs; // case-folded key -> value
    };
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded name -> first section of that name
};

// Lines end with CR LF, LF or CR; lines starting with ";" are comments; a UTF-8 byte-order mark
// makes the text UTF-8.
TIni LireIni(const QByteArray& octets);

// A date in the user's short date format (French for a bare C locale): day, month and year in
// the format's order, any separators; a year of one or two digits falls in the hundred years
// around the current year. Nothing, with the French message, for anything else.
std::optional<QDate> LireDateCourte(const QString& texte, int anneeCourante, QString* erreur);

struct TResultatImport {
    TListeEvenements evenements; // those read before the first bad section, in file order
    QString erreur;              // empty when the whole file was read
};

// The events of an import file's text; at most `places` of them (the room left in the lists).
TResultatImport ImporterRdv(const QByteArray& octets, int anneeCourante, int places = kMaxEvenements);

// Files larger than this are not read as import files.
inline constexpr qint64 kTailleMaxRdv = 16 * 1024 * 1024;
