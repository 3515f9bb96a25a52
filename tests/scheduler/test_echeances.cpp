/*
 * Checks the timing rules of the event scheduler under the Paris time zone: how far ahead an alarm
 * fires, which weekdays are excluded, how long the timer waits, how a recurring event moves to its
 * next date, and what each due event triggers. Each case builds a Banc at a fixed clock instant,
 * adds events through it and calls the scheduler it holds. It then reads back the recorded
 * actions, the save counter of the store and the timer state. Event dates are local wall-clock
 * values while the clock instants are UTC, so daylight-saving changes are covered on purpose.
 */
#include "scheduler/Echeances.h"
#include "scheduler/Planificateur.h"
#include "tests/scheduler/Aides.h"

#include <gtest/gtest.h>

using aides::Banc;
using aides::evenement;
using aides::iso;
using aides::m;
using aides::utc;

namespace {

// Registered as a global environment so the Paris time zone is in force before any case runs;
// every expected clock time below depends on it.
struct HeureDeParis : ::testing::Environment {
    void SetUp() override { aides::heureDeParis(); }
};
// Keeping the returned pointer in a namespace-scope constant makes the registration happen during
// static initialisation, before gtest starts the cases.
const auto* const kParis = ::testing::AddGlobalTestEnvironment(new HeureDeParis);

// Monday 10 June 2024, 10:00 in Paris.
const qint64 kLundi10h = utc(2024, 6, 10, 8);

} // namespace

TEST(DelaiRappel, ByLeadKind) {
    TEnregistrementEvenement e;
    // Codes 0 to 4 map to fixed minute counts, and 6 and 255 show that codes outside 0 to 5 yield
    // no lead at all.
    const std::pair<int, qint64> cas[] = {{0, 5},     {1, 60}, {2, 1440}, {3, 10080},
                                          {4, 43200}, {6, 0},  {255, 0}};
    for (auto [prevenir, minutes] : cas) {
        e.Prevenir = quint8(prevenir);
        EXPECT_EQ(DelaiRappel(e), minutes) << prevenir;
    }
    e.Prevenir = 5;
    e.PrevenirAutre = {0, 2, 1, 3, 30, 0, 0};
    // Code 5 sums the custom fields with weights 43200, 1440, 60 and 1 for indexes 1 to 4: 2 ×
    // 43200 + 1440 + 3 × 60 + 30 = 88050 minutes.
    EXPECT_EQ(DelaiRappel(e), 2 * 43200 + 1440 + 3 * 60 + 30);
    e.PrevenirAutre = {0, 65535, 65535, 65535, 65535, 0, 0};
    // Every field at 65535 gives 65535 × 44701 minutes, about 2.9 billion, beyond a signed 32-bit
    // int, so the expectation is computed with 65535LL.
    EXPECT_EQ(DelaiRappel(e), 65535LL * (43200 + 1440 + 60 + 1));
    // "1 mois avant" is thirty days, not a calendar month.
    e.Prevenir = 4;
    e.DateEvenement = m(2024, 3, 31, 10);
    // Thirty days back from 31 March lands on 1 March and the clock time stays 10:00, although the
    // spring clock change falls in between.
    EXPECT_EQ(iso(MomentAlerte(e)), "2024-03-01T10:00:00.000");
}

TEST(JourExclu, TheWeekdayOfTheAlarmMoment) {
    // Monday 10 June 2024 with a one-day lead alarms on Sunday.
    auto e = evenement("lundi", m(2024, 6, 10, 9));
    e->Prevenir = 2;
    // The lead matters: the one-day lead moves the alarm to Sunday 9 June, so the Sunday bit 64
    // excludes it while the event's own Monday date is not excluded.
    EXPECT_TRUE(JourExclu(64, MomentAlerte(*e)));
    EXPECT_FALSE(JourExclu(64, e->DateEvenement));
    for (int jour = 0; jour < 7; ++jour)
        EXPECT_TRUE(JourExclu(1 << jour, m(2024, 6, 10 + jour, 12))) << jour;
    // A mask of 0 excludes nothing, while -1, with every bit set, excludes every day.
    EXPECT_FALSE(JourExclu(0, m(2024, 6, 10)));
    EXPECT_TRUE(JourExclu(-1, m(2024, 6, 16)));
}

TEST(CalculerIntervalle, WaitsInWholeMinutesOfRealTime) {
    // Each row holds the clock instant, the event date, the expected timer interval in
    // milliseconds, whether the wait is the capped long one, and the expected status text.
    struct Cas {
        const char* quoi;
        qint64 maintenant;
        double date;
        int intervalle;
        bool attenteLongue;
        const char* texte;
    };
    // The interval is the whole minutes left, rounded down, so 30 min 40 s arms 30 minutes.
    // Anything under a minute, before or after the due time, arms 500 ms. Waits above one day are
    // capped at 86400000 ms and flagged long, but exactly 1440 minutes is not. The text switches
    // to hours from 60 minutes and to days from 1440, rounding down: 1439 minutes reads 23 hours.
    const Cas cas[] = {
        {"85 min 20 s ahead", kLundi10h, m(2024, 6, 10, 11, 25, 20), 85 * 60000, false,
         "Evènement : Dans 1 heures."},
        // Day fractions summed in floating point land a hair before 11:25: still 85 whole minutes.
        {"exactly 85 min, with noise", kLundi10h, 45453.0 + 10.0 / 24 + 85.0 / 1440 - 1e-11, 85 * 60000,
         false, "Evènement : Dans 1 heures."},
        {"30 min 40 s ahead acts 40 s early", kLundi10h, m(2024, 6, 10, 10, 30, 40), 30 * 60000, false,
         "Evènement : Dans 30 minutes."},
        {"10 s ahead", kLundi10h, m(2024, 6, 10, 10, 0, 10), 500, false, "Evènement : Dans 0 minutes."},
        {"10 s past", kLundi10h, m(2024, 6, 10, 9, 59, 50), 500, false, "Evènement : Maintenant !"},
        {"exactly a day", kLundi10h, m(2024, 6, 11, 10), 1440 * 60000, false, "Evènement : Dans 1 jours."},
        {"3 days ahead", kLundi10h, m(2024, 6, 13, 10), 86400000, true, "Evènement : Dans 3 jours."},
        {"61 min", kLundi10h, m(2024, 6, 10, 11, 1), 61 * 60000, false, "Evènement : Dans 1 heures."},
        {"1439 min", kLundi10h, m(2024, 6, 11, 9, 59), 1439 * 60000, false, "Evènement : Dans 23 heures."},
        // Spring: 01:30 winter time to 03:30 summer time is one real hour, not two.
        {"across the spring change", utc(2024, 3, 31, 0, 30), m(2024, 3, 31, 3, 30), 60 * 60000, false,
         "Evènement : Dans 1 heures."},
        // Autumn: 01:30 summer time to 03:30 winter time is three real hours, not two.
        {"across the autumn change", utc(2024, 10, 26, 23, 30), m(2024, 10, 27, 3, 30), 180 * 60000, false,
         "Evènement : Dans 3 heures."},
        // Now in the second pass of the repeated hour: 02:45 already went by in the first pass.
        {"repeated hour, second pass", utc(2024, 10, 27, 1, 30), m(2024, 10, 27, 3, 10), 40 * 60000, false,
         "Evènement : Dans 40 minutes."},
    };
    for (const Cas& c : cas) {
        // A fresh Banc per row keeps one row's events and clock out of the next.
        Banc b(c.maintenant);
        b.ajouter(evenement("e", c.date));
        EXPECT_EQ(b.p.CalculerIntervalle(), c.intervalle) << c.quoi;
        EXPECT_EQ(b.p.AttenteLongue(), c.attenteLongue) << c.quoi;
        EXPECT_EQ(b.p.TexteProchaineEcheance(), QString::fromUtf8(c.texte)) << c.quoi;
    }
}

TEST(CalculerIntervalle, TakesTheFirstActiveEventNotKeptAndStopsWithoutOne) {
    Banc b(kLundi10h);
    // With no events the interval is 0 and the text reports that nothing is planned.
    EXPECT_EQ(b.p.CalculerIntervalle(), 0);
    EXPECT_EQ(b.p.TexteProchaineEcheance(), QString::fromUtf8("Aucun évènement prévu"));
    auto* inactif = b.ajouter(evenement("inactif", m(2024, 6, 10, 10, 5)));
    inactif->Actif = false;
    auto* garde = b.ajouter(evenement("garde", m(2024, 6, 10, 10, 10)));
    garde->RappelAffiche = true;
    // Neither the inactive event nor the one whose reminder is already shown counts, so arming
    // finds nothing and leaves the timer off.
    b.p.ArmerTimer();
    EXPECT_FALSE(b.p.TimerArme());
    EXPECT_EQ(b.p.ProchainEvenement(), nullptr);
    EXPECT_EQ(b.p.TexteProchaineEcheance(), QString::fromUtf8("Aucun évènement prévu"));
    b.ajouter(evenement("tard", m(2024, 6, 10, 12)));
    b.ajouter(evenement("tot", m(2024, 6, 10, 11)));
    // tard is added before tot, yet the next event is tot at 11:00, one hour after 10:00, so
    // insertion order does not decide.
    b.p.ArmerTimer();
    ASSERT_NE(b.p.ProchainEvenement(), nullptr);
    EXPECT_EQ(b.p.ProchainEvenement()->Nom, "tot");
    EXPECT_EQ(b.p.IntervalleTimer(), 60 * 60000);
}

TEST(Tick, TheDayLongWaitArmsAgainForWhatIsLeft) {
    Banc b(kLundi10h);
    b.ajouter(evenement("loin", m(2024, 6, 13, 10)));
    // The event is three days away, so the first arming is the 24-hour cap.
    b.p.ArmerTimer();
    EXPECT_EQ(b.p.IntervalleTimer(), 86400000);
    b.horloge.instant += 2 * 86400000LL;
    // Two days later the tick finds exactly 1440 minutes left and arms that as an ordinary wait,
    // no longer flagged long.
    b.p.Timer_ProchaineEcheanceTimer();
    EXPECT_FALSE(b.p.AttenteLongue());
    EXPECT_TRUE(b.p.TimerArme());
    EXPECT_EQ(b.p.IntervalleTimer(), 1440 * 60000);
    // Advancing 1420 minutes leaves twenty minutes to the event by the clock.
    b.horloge.instant += 86400000LL - 20 * 60000;
    b.p.Timer_ProchaineEcheanceTimer(); // still the 24-hour arming: acts now
    EXPECT_EQ(b.actions.appels, QStringList{"programme loin"});
}

TEST(AvancerEvenement, NextOccurrence) {
    struct Cas {
        const char* quoi;
        qint64 maintenant;
        double date;
        quint8 frequence;
        TDureeAutre autre;
        bool majJour, majHeure;
        quint8 prevenir;
        const char* attendu; // nullptr: goes on as "once", inactive, date unchanged
    };
    const TDureeAutre rien{};
    // Frequence codes used below: 0 once, 1 hourly, 2 daily, 3 weekly, 4 monthly, 5 yearly and 6
    // custom from FrequenceAutre, while 7 is unknown and ends like 0. A monthly 31 January lowers
    // to the month's last day (28 February 2023, 29 February 2024), and a yearly 29 February 2004
    // becomes 28 February 2005.
    const Cas cas[] = {
        {"once", kLundi10h, m(2024, 6, 10, 9), 0, rien, false, false, 5, nullptr},
        {"monthly, lowered day", kLundi10h, m(2023, 1, 31, 10), 4, rien, false, false, 0,
         "2023-02-28T10:00:00.000"},
        {"monthly, leap year", kLundi10h, m(2024, 1, 31, 10), 4, rien, false, false, 0,
         "2024-02-29T10:00:00.000"},
        {"yearly on 29 February", kLundi10h, m(2004, 2, 29, 10), 5, rien, false, false, 5,
         "2005-02-28T10:00:00.000"},
        {"hourly from the current time", utc(2024, 6, 10, 12, 37), m(2024, 6, 10, 14), 1, rien, false, true,
         5, "2024-06-10T15:37:00.000"},
        {"hourly from its own time", utc(2024, 6, 10, 12, 37), m(2024, 6, 10, 14), 1, rien, false, false, 5,
         "2024-06-10T15:00:00.000"},
        {"daily from today, started at 07:00", utc(2024, 6, 10, 5), m(2024, 6, 5, 8), 2, rien, true, false, 5,
         "2024-06-11T08:00:00.000"},
        {"weekly", kLundi10h, m(2024, 6, 11, 10), 3, rien, false, false, 5, "2024-06-18T10:00:00.000"},
        {"custom: minutes, hours, days, months in turn",
         kLundi10h,
         m(2024, 1, 31, 22, 50),
         6,
         {0, 1, 1, 1, 10, 0, 0},
         false,
         false,
         5,
         "2024-03-02T00:00:00.000"},
        {"custom of zeros", kLundi10h, m(2024, 6, 10, 9), 6, rien, false, false, 5, nullptr},
        {"unknown frequency", kLundi10h, m(2024, 6, 10, 9), 7, rien, false, false, 5, nullptr},
        {"beyond the year 9999", kLundi10h, m(9999, 12, 20), 4, rien, false, false, 5, nullptr},
        // The base never falls before the event's own date.
        {"daily, one-day lead, from today", utc(2024, 6, 10, 6, 0, 30), m(2024, 6, 11, 8), 2, rien, true,
         false, 2, "2024-06-12T08:00:00.000"},
        {"birthday, one-week lead, from today", utc(2024, 7, 7, 8), m(2024, 7, 14), 5, rien, true, false, 3,
         "2025-07-14T00:00:00.000"},
    };
    // Hourly: 12:37 UTC is 14:37 in Paris, so counting from the current time gives 15:37, while
    // counting from the event's own 14:00 gives 15:00. Daily from today: at 07:00 on 10 June the
    // base becomes 10 June at the event's 08:00, and one day is added, giving 11 June.
    for (const Cas& c : cas) {
        Banc b(c.maintenant);
        auto* e = b.ajouter(evenement("e", c.date));
        e->Frequence = c.frequence;
        e->FrequenceAutre = c.autre;
        e->MajAPartirDuJourCourant = c.majJour;
        e->MajAPartirDeHeureCourante = c.majHeure;
        e->Prevenir = c.prevenir;
        e->RappelAffiche = true;
        // Custom trace: 31 January 22:50 plus 10 minutes is 23:00, plus one hour is 1 February
        // 00:00, plus one day is 2 February, and plus one month is 2 March. A monthly step past 20
        // December 9999 has no valid date, so the event is deactivated.
        b.p.AvancerEvenement(e);
        // Every row, including those that end inactive, saves exactly once and clears
        // RappelAffiche.
        EXPECT_EQ(b.stockage.sauvegardes, 1) << c.quoi;
        EXPECT_FALSE(e->RappelAffiche) << c.quoi;
        if (c.attendu) {
            EXPECT_TRUE(e->Actif) << c.quoi;
            EXPECT_EQ(iso(e->DateEvenement), c.attendu) << c.quoi;
        } else {
            EXPECT_FALSE(e->Actif) << c.quoi;
            EXPECT_EQ(e->DateEvenement, c.date) << c.quoi;
        }
    }
}

TEST(Tick, CatchUpActsOncePerMissedOccurrence) {
    struct Cas {
        const char* quoi;
        qint64 maintenant;
        double date;
        quint8 frequence;
        bool majJour;
        qint32 exclus;
        int actions, sauts;
        const char* ensuite;
    };
    // Five days missed: the 08:00 occurrences of 5 to 10 June have all passed by 12:00 on 10 June,
    // giving six actions with 11 June next. From today, only one action runs before the jump.
    // Monthly from 31 January 2023 acts once for each month through May 2024, seventeen in all,
    // and once lowered to 28 February the day stays 28, hence 28 June.
    const Cas cas[] = {
        {"daily, five days missed", utc(2024, 6, 10, 10), m(2024, 6, 5, 8), 2, false, 0, 6, 0,
         "2024-06-11T08:00:00.000"},
        {"daily from today", utc(2024, 6, 10, 10), m(2024, 6, 5, 8), 2, true, 0, 1, 0,
         "2024-06-11T08:00:00.000"},
        {"monthly on the 31st", kLundi10h, m(2023, 1, 31, 10), 4, false, 0, 17, 0, "2024-06-28T10:00:00.000"},
        // Saturdays and Sundays excluded: 8, 9 June skipped, 5-7 and 10 June act.
        {"weekend excluded", utc(2024, 6, 10, 10), m(2024, 6, 5, 8), 2, false, 96, 4, 2,
         "2024-06-11T08:00:00.000"},
    };
    for (const Cas& c : cas) {
        Banc b(c.maintenant);
        auto* e = b.ajouter(evenement("e", c.date));
        e->Frequence = c.frequence;
        e->MajAPartirDuJourCourant = c.majJour;
        e->JoursAExclure = c.exclus;
        // Monthly uses lead code 0, five minutes, and the others use code 5 with empty custom
        // fields, which is no lead.
        e->Prevenir = c.frequence == 4 ? 0 : 5;
        // The returned pass count includes skipped occurrences, so passes minus actions counts
        // those dropped for excluded days.
        const int passes = b.rattraper();
        EXPECT_EQ(b.actions.appels.size(), c.actions) << c.quoi;
        EXPECT_EQ(passes - c.actions, c.sauts) << c.quoi;
        EXPECT_EQ(iso(e->DateEvenement), c.ensuite) << c.quoi;
        EXPECT_TRUE(b.p.TimerArme()) << c.quoi;
        // After catching up, the next wait is at least a minute, not the 500 ms used for a due
        // event.
        EXPECT_GE(b.p.IntervalleTimer(), 60000) << c.quoi;
    }
}

TEST(Tick, DeletedAfterUseAndOnceEventsStopTheTimer) {
    Banc b(kLundi10h);
    auto* e = b.ajouter(evenement("jetable", m(2024, 6, 10, 9)));
    e->SupprimeApresEmploi = true;
    b.rattraper();
    EXPECT_TRUE(b.p.ListeEvenements().empty());
    // The event's program runs and the next-alarm action follows; the store is then saved with
    // zero records.
    EXPECT_EQ(b.actions.appels, (QStringList{"programme jetable", "alerte suivante"}));
    EXPECT_FALSE(b.p.TimerArme());
    EXPECT_EQ(b.stockage.dernierNombre, 0);

    Banc u(kLundi10h);
    auto* once = u.ajouter(evenement("une fois", m(2024, 6, 10, 9)));
    u.rattraper();
    EXPECT_EQ(u.actions.appels, QStringList{"programme une fois"});
    // A once event that has run is kept but made inactive, and with nothing else left the timer
    // stops.
    EXPECT_FALSE(once->Actif);
    EXPECT_FALSE(u.p.TimerArme());
}

TEST(Tick, ActionsByType) {
    struct Cas {
        quint8 type;
        quint8 extinction;
        QStringList appels;
        bool armeEnsuite;
    };
    // Type 2 mails, type 3 calls the extinction action with its code, and the unknown type 9 is
    // reported. The timer is re-armed only where scheduling can go on.
    const Cas cas[] = {
        {2, 0, {"courrier e"}, true},
        {3, 1, {"extinction 1"}, false},
        {3, 255, {"extinction 255"}, true}, // nothing goes down: keep scheduling
        {9, 0, {"inconnu e"}, false},       // once, not a box every half second
    };
    for (const Cas& c : cas) {
        Banc b(kLundi10h);
        auto* e = b.ajouter(evenement("e", m(2024, 6, 10, 9), c.type));
        e->Frequence = 2;
        e->TypeExtinction = c.extinction;
        b.rattraper();
        EXPECT_EQ(b.actions.appels, c.appels) << int(c.type);
        EXPECT_EQ(b.p.TimerArme(), c.armeEnsuite) << int(c.type);
    }
}

TEST(Rappels, QueueAcknowledgeAndKeep) {
    Banc b(kLundi10h);
    auto* premier = b.ajouter(evenement("premier", m(2024, 6, 10, 9), 0));
    premier->Frequence = 2;
    b.ajouter(evenement("second", m(2024, 6, 10, 9, 30), 0));
    b.rattraper();
    // Type 0 events queue one reminder each instead of acting. While reminders wait, both events
    // leave the event list and the timer stays off.
    EXPECT_EQ(b.actions.appels, (QStringList{"rappel premier", "rappel second"}));
    EXPECT_TRUE(b.p.ListeEvenements().empty());
    ASSERT_EQ(b.p.ListeRappels().size(), 2u);
    EXPECT_FALSE(b.p.TimerArme());
    // Waiting reminders are stored with the list all the same.
    b.p.SauverEvenements();
    EXPECT_EQ(b.stockage.dernierNombre, 2);

    // Acknowledging the first reminder advances its daily event by one day and puts it back in the
    // list.
    ASSERT_TRUE(b.p.AcquitterRappel());
    EXPECT_EQ(iso(premier->DateEvenement), "2024-06-11T09:00:00.000");
    // Keeping the second puts it back unchanged with RappelAffiche still set, which the next
    // arming skips.
    ASSERT_TRUE(b.p.ConserverRappel());
    EXPECT_TRUE(b.p.ListeRappels().empty());
    EXPECT_FALSE(b.p.AcquitterRappel());
    const auto& second = *std::find_if(b.p.ListeEvenements().begin(), b.p.ListeEvenements().end(),
                                       [](const auto& e) { return e->Nom == "second"; });
    EXPECT_TRUE(second->RappelAffiche);
    EXPECT_EQ(iso(second->DateEvenement), "2024-06-10T09:30:00.000");
    b.p.ArmerTimer(); // the kept one no longer comes due in this run
    EXPECT_EQ(b.p.ProchainEvenement(), premier);

    b.p.ListeRappels().push_back(evenement("attend", m(2024, 6, 10, 9), 0));
    // Stopping saves events and waiting reminders together, three records here, then empties the
    // list and turns the timer off.
    b.p.ArreterPlanificateur();
    EXPECT_EQ(b.stockage.dernierNombre, 3);
    EXPECT_TRUE(b.p.ListeEvenements().empty());
    EXPECT_FALSE(b.p.TimerArme());
}

TEST(Planificateur, TheListsNeverHoldMoreThanTheStoreReadsBack) {
    Banc b(kLundi10h);
    for (int i = 0; i < kMaxEvenements - 1; ++i)
        b.ajouter(evenement(QString::number(i), m(2024, 6, 10, 9)));
    // kMaxEvenements - 1 events plus one waiting reminder reach the limit, because reminders count
    // against the same bound as events.
    b.p.ListeRappels().push_back(evenement("rappel", m(2024, 6, 10, 9), 0));
    EXPECT_FALSE(b.p.PeutAjouter());
    try {
        // The refused add throws ELimiteEvenements, the list keeps its size and nothing is saved.
        b.p.AjouterEvenement(evenement("de trop", m(2024, 6, 10, 9)));
        FAIL() << "no refusal";
    } catch (const ELimiteEvenements& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("au plus 1001"))) << e.message().toStdString();
    }
    EXPECT_EQ(b.p.ListeEvenements().size(), size_t(kMaxEvenements - 1));
    EXPECT_EQ(b.stockage.sauvegardes, 0);
}
