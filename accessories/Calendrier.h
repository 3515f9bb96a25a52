// The calendar's dates: ISO 8601 week numbers (weeks begin on Monday; week 1 holds the year's
// first Thursday) and the weeks a month spans.
#pragma once

#include <QDate>
#include <QList>

struct SemaineIso {
    int annee = 0; // the ISO year, which differs from the date's around the new year
    int numero = 0;
    bool operator==(const SemaineIso&) const = default;
};

SemaineIso SemaineDe(const QDate& date);
// The week numbers of every week holding a day of the month, in order.
QList<int> SemainesDuMois(int annee, int mois);
