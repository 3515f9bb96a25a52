// The CSV import of the phone directory: lines of up to ten fields separated by ";" (no quoting),
// Prenom;Nom;EMail;Adresse;Ville;CodePostal;Numero;NumeroPortable;WWW;NumeroPro. The file is read
// and parsed whole before anything changes, so a file that cannot be read changes nothing.
#pragma once

#include "directory/FicheTelephone.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// The n-th field (n from 1) of a line: the text between the (n-1)-th and the n-th ";", the rest
// of the line for the last one; empty when the line has fewer than n fields.
QString ChampCSV(QStringView ligne, int n);

// Every line of the text (CR LF, LF or CR ends a line; the last line needs no end) whose second
// field, trimmed, is not empty, as a private entry; the fields are kept as written.
QList<FicheTelephone> analyserCsv(QByteArrayView octets);

// Reads and parses a whole file; raises EEntreeSortie with a French text when it is not a
// readable regular file.
QList<FicheTelephone> lireFichierCsv(const QString& chemin);
