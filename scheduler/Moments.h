// Moments of the scheduler: local wall-clock date and time as a day count from 30 December 1899.
// Decisions (date part, weekday, comparisons, whole minutes) are taken on the moment rounded to
// the millisecond so that floating-point noise never decides; the arithmetic itself keeps the
// day count. Local times are mapped to real instants explicitly around changes of clock.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace moments {

inline constexpr qint64 kMsParJour = 86400000;
// 1970-01-01 as a day count.
inline constexpr qint64 kJourEpoque = 25569;
// 0001-01-01 and the day after 9999-12-31, the range a stored or imported moment must lie in.
inline constexpr double kPremierJour = -693593;
inline constexpr double kApresDernierJour = 2958466;

// Finite and between 0001-01-01 and 9999-12-31 (inclusive).
bool valide(double t);

// The moment rounded to the millisecond, counted from day 0.
qint64 msDe(double t);
// The date part (days, floor of the rounded moment) and the time of day in days.
qint64 jourDe(double t);
double heureDe(double t);
QDate dateDe(double t);
double momentDe(const QDate& date);
// 1 Monday … 7 Sunday.
int jourSemaine(double t);
// -1, 0 or 1 on the moments rounded to the millisecond.
int comparer(double a, double b);

double ajouterMinutes(double t, qint64 n);
double ajouterHeures(double t, qint64 n);
double ajouterJours(double t, qint64 n);
// Calendar months: the day is lowered to the month's last day, the time of day kept.
double ajouterMois(double t, qint64 n);
double ajouterAnnees(double t, qint64 n);

// The local wall-clock moment at an instant (milliseconds since 1970 UTC).
double momentLocal(qint64 instant);
// The first instant at which the local clock shows t: in a repeated hour its first pass, in a
// skipped hour the instant of the change itself (the clock jumps over t there).
qint64 instantDe(double t);

// General format, at most 15 significant digits, the user's decimal separator (French for a bare
// C locale, as the rest of the program).
QString texteStocke(double t);
// Either separator; nothing for text that is not a finite number.
std::optional<double> lireStocke(const QString& texte);

// "YYYY-MM-DDTHH:MM:SS.mmm" straight from the day count, no time-zone conversion.
QString texteIso(double t);
// The shortest decimal form that reads back exactly, with a point.
QString texteJours(double t);

} // namespace moments
