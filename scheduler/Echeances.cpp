/*
 * Turns an event's stored codes into due times: the lead before the alarm, the alarm moment,
 * whether its weekday is excluded, the next occurrence of a repeating event, and the wait shown as
 * text. Moments are local-calendar doubles handled by the moments functions. Where the present
 * matters it is passed in as milliseconds since 1970 UTC, so THorlogeSysteme is the only code here
 * that reads the clock.
 */
#include "scheduler/Echeances.h"

#include "scheduler/Moments.h"

#include <QDateTime>
#include <algorithm>

qint64 THorlogeSysteme::maintenant() const {
    return QDateTime::currentMSecsSinceEpoch();
}

// Codes 0 to 4 are fixed leads: 5 minutes, an hour, a day, a week and 30 days. Code 5 sums the
// custom counts, widened to 64 bits because 65535 months of 43200 minutes exceed the int range.
// Example: 1 month, 2 days, 3 hours and 4 minutes give 43200 + 2880 + 180 + 4 = 46264. Any other
// code means no lead.
qint64 DelaiRappel(const TEnregistrementEvenement& e) {
    switch (e.Prevenir) {
    case 0:
        return 5;
    case 1:
        return 60;
    case 2:
        return 1440;
    case 3:
        return 10080;
    case 4:
        return 43200;
    case 5: {
        const TDureeAutre& d = e.PrevenirAutre;
        return qint64(d.Mois) * 43200 + qint64(d.Jours) * 1440 + qint64(d.Heures) * 60 + d.Minutes;
    }
    default:
        return 0;
    }
}

double MomentAlerte(const TEnregistrementEvenement& e) {
    return moments::ajouterMinutes(e.DateEvenement, -DelaiRappel(e));
}

// jourSemaine counts from 1, so day 1 tests bit 0 and day 7 tests bit 6. A mask of 64 therefore
// excludes day 7 alone.
bool JourExclu(qint32 masque, double t) {
    return (quint32(masque) >> (moments::jourSemaine(t) - 1)) & 1u;
}

void TrierParMomentAlerte(TListeEvenements& liste) {
    // The keys once, rounded to the millisecond, rather than at every comparison.
    std::vector<std::pair<qint64, size_t>> cles;
    cles.reserve(liste.size());
    for (size_t i = 0; i < liste.size(); ++i)
        cles.emplace_back(moments::msDe(MomentAlerte(*liste[i])), i);
    std::stable_sort(cles.begin(), cles.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    TListeEvenements triee;
    triee.reserve(liste.size());
    // Each pointer moved out leaves a null in liste until the assignment below replaces the whole
    // vector.
    for (const auto& c : cles)
        triee.push_back(std::move(liste[c.second]));
    liste = std::move(triee);
}

void TrierParDate(TListeEvenements& liste) {
    std::stable_sort(liste.begin(), liste.end(), [](const auto& a, const auto& b) {
        return moments::comparer(a->DateEvenement, b->DateEvenement) < 0;
    });
}

// Example: a daily event dated 09:00 on an earlier day, with MajAPartirDuJourCourant set, asked at
// 14:00 today. The base becomes today 09:00 and the result tomorrow 09:00. With
// MajAPartirDeHeureCourante set as well, the base is today 14:00 and the result tomorrow 14:00.
std::optional<double> DateSuivante(const TEnregistrementEvenement& e, qint64 maintenant) {
    using namespace moments;
    const double date = e.DateEvenement;
    double b = date;
    if (e.MajAPartirDuJourCourant || e.MajAPartirDeHeureCourante) {
        const double present = momentLocal(maintenant);
        if (e.MajAPartirDuJourCourant)
            b = double(jourDe(present)) + heureDe(date);
        if (e.MajAPartirDeHeureCourante)
            b = double(jourDe(b)) + heureDe(present);
    }
    // A base before the event's own date would move it back onto itself (a lead longer than the
    // period) or make it drift earlier at every occurrence.
    if (comparer(b, date) < 0)
        b = date;
    double suivante = 0;
    switch (e.Frequence) {
    case 1:
        suivante = ajouterHeures(b, 1);
        break;
    case 2:
        suivante = ajouterJours(b, 1);
        break;
    case 3:
        suivante = ajouterJours(b, 7);
        break;
    case 4:
        suivante = ajouterMois(b, 1);
        break;
    case 5:
        suivante = ajouterAnnees(b, 1);
        break;
    case 6: {
        const TDureeAutre& p = e.FrequenceAutre;
        if (p.Minutes == 0 && p.Heures == 0 && p.Jours == 0 && p.Mois == 0 && p.Annees == 0)
            return std::nullopt;
        // The custom counts are added from minutes up to years, each on the result of the step
        // before.
        suivante = ajouterMinutes(b, p.Minutes);
        suivante = ajouterHeures(suivante, p.Heures);
        suivante = ajouterJours(suivante, p.Jours);
        suivante = ajouterMois(suivante, p.Mois);
        suivante = ajouterAnnees(suivante, p.Annees);
        break;
    }
    default: // 0 "once" and any value no period belongs to
        return std::nullopt;
    }
    if (!valide(suivante))
        return std::nullopt;
    return suivante;
}

qint64 AttenteJusqua(double moment, qint64 maintenant) {
    return moments::instantDe(moment) - maintenant;
}

QString TexteEcheance(double alerte, qint64 maintenant) {
    const qint64 attente = AttenteJusqua(alerte, maintenant);
    if (attente < 0)
        return QStringLiteral("Evènement : Maintenant !");
    // Units are whole and truncated. Example: 90 minutes left show 1 heures, 2160 minutes show 1
    // jours, and less than a minute shows 0 minutes.
    const qint64 m = attente / 60000;
    if (m >= 1440)
        return QStringLiteral("Evènement : Dans %1 jours.").arg(m / 1440);
    if (m >= 60)
        return QStringLiteral("Evènement : Dans %1 heures.").arg(m / 60);
    return QStringLiteral("Evènement : Dans %1 minutes.").arg(m);
}
