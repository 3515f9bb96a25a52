// The rules of due times: reminder leads, alarm moments, excluded weekdays, the next occurrence
// of an event, the real time left until an alarm and the countdown text. No state: the
// scheduler (TPlanificateur) applies them to its lists.
#pragma once

#include "scheduler/Evenements.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The current instant, replaceable in tests.
class IHorloge {
public:
    virtual ~IHorloge() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 maintenant() const = 0;
};

class THorlogeSysteme final : public IHorloge {
public:
    qint64 maintenant() const override;
};

// The reminder lead in minutes (a month of lead is 30 days).
qint64 DelaiRappel(const TEnregistrementEvenement& e);
// DateEvenement moved earlier by the lead.
double MomentAlerte(const TEnregistrementEvenement& e);
// Whether the weekday of t (bit 0 Monday … bit 6 Sunday) is in the mask.
bool JourExclu(qint32 masque, double t);
// By alarm moment, earliest first; equal moments keep their order.
void TrierParMomentAlerte(TListeEvenements& liste);
// By DateEvenement, earliest first, as the event list shows them.
void TrierParDate(TListeEvenements& liste);

// The DateEvenement after one period from the base (today and/or the current time of day by the
// two flags, never earlier than DateEvenement), or nothing when the event goes on as "once": a
// "once" event, a period that cannot move it (custom counts all 0, an unknown frequency) or a
// date beyond the year 9999.
std::optional<double> DateSuivante(const TEnregistrementEvenement& e, qint64 maintenant);

// Real milliseconds from the instant now until the local clock shows the moment (negative when
// it is past).
qint64 AttenteJusqua(double moment, qint64 maintenant);

// "Evènement : Maintenant !" or "Evènement : Dans <n> jours./heures./minutes." for an alarm.
QString TexteEcheance(double alerte, qint64 maintenant);
