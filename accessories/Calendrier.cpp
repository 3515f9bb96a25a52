#include "accessories/Calendrier.h"

SemaineIso SemaineDe(const QDate& date) {
    // The Thursday of the date's week decides both the year and the number.
    const QDate jeudi = date.addDays(4 - date.dayOfWeek());
    return {jeudi.year(), (jeudi.dayOfYear() - 1) / 7 + 1};
}

QList<int> SemainesDuMois(int annee, int mois) {
    QList<int> semaines;
    const QDate premier(annee, mois, 1);
    if (!premier.isValid())
        return semaines;
    for (QDate lundi = premier.addDays(1 - premier.dayOfWeek()); lundi.month() == mois || lundi < premier;
         lundi = lundi.addDays(7))
        semaines << SemaineDe(lundi).numero;
    return semaines;
}
