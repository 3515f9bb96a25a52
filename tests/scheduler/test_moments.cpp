/*
 * Tests the moments module, where a moment is a double counting days with the time of day as its
 * fraction, against Paris time set once for the whole test program. Every decision on a moment
 * goes through millisecond rounding, so its day, weekday, order and text ignore smaller noise.
 * Month, day, hour and minute arithmetic keeps wall-clock time and clamps to month ends, while
 * instantDe and momentLocal convert between the local wall clock and real instants across clock
 * changes. Stored text accepts a comma or a dot and reads back to the same millisecond.
 */
#include "scheduler/Moments.h"
#include "tests/scheduler/Aides.h"

#include <gtest/gtest.h>

using aides::iso;
using aides::m;
using aides::utc;
using namespace moments;

namespace {
// Runs once before any test of the program, so every moment below is read as Paris wall-clock
// time.
struct HeureDeParis : ::testing::Environment {
    void SetUp() override { aides::heureDeParis(); }
};
// Registered during static initialisation, before main runs the tests; gtest owns the environment
// from here on.
const auto* const kParis = ::testing::AddGlobalTestEnvironment(new HeureDeParis);
} // namespace

TEST(Moments, DecisionsTakeTheMomentRoundedToTheMillisecond) {
    // Noise below half a millisecond never changes a date, a weekday or an order.
    const double presqueMinuit = 45453.0 - 1e-10;
    // 1e-10 of a day is about 0.0086 ms, so rounding to the millisecond lands on midnight of day
    // 45453 rather than the end of day 45452.
    EXPECT_EQ(jourDe(presqueMinuit), 45453);
    EXPECT_EQ(iso(presqueMinuit), "2024-06-10T00:00:00.000");
    EXPECT_EQ(jourSemaine(presqueMinuit), 1); // Monday 10 June 2024
    EXPECT_EQ(comparer(45453.5, 45453.5 + 1e-10), 0);
    // 2e-8 of a day is about 1.7 ms, enough to survive rounding, whereas the 1e-10 case above
    // stays equal.
    EXPECT_EQ(comparer(45453.5, 45453.5 + 2e-8), -1);
    // Pins the weekday numbering: 1 January 1900 gives 1 and a Sunday gives 7.
    EXPECT_EQ(jourSemaine(m(1900, 1, 1)), 1);
    EXPECT_EQ(jourSemaine(m(2024, 6, 9)), 7);
    EXPECT_EQ(iso(m(2024, 6, 10, 11, 25, 20)), "2024-06-10T11:25:20.000");
}

TEST(Moments, CalendarArithmetic) {
    struct Cas {
        double debut;
        int mois;
        const char* attendu;
    };
    // Month ends clamp to the last day of the target month (31 January gives 28 or 29 February by
    // leap year), a shorter month never pulls the day back up, and year 10000 is still written
    // out.
    const Cas cas[] = {
        {m(2023, 1, 31, 10), 1, "2023-02-28T10:00:00.000"},
        {m(2024, 1, 31, 10), 1, "2024-02-29T10:00:00.000"},
        {m(2023, 2, 28, 10), 1, "2023-03-28T10:00:00.000"},
        {m(2004, 2, 29), 12, "2005-02-28T00:00:00.000"},
        {m(2023, 12, 15, 8), 1, "2024-01-15T08:00:00.000"},
        {m(2024, 3, 31, 10), -1, "2024-02-29T10:00:00.000"},
        {m(9999, 12, 1), 1, "10000-01-01T00:00:00.000"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(iso(ajouterMois(c.debut, c.mois)), c.attendu)
            << iso(c.debut).toStdString() << " + " << c.mois;
    // A result past 9999 can still be formatted but is reported as not valid.
    EXPECT_FALSE(valide(ajouterMois(m(9999, 12, 1), 1)));
    // Hours and minutes are wall-clock arithmetic, also on the day the clock changes.
    EXPECT_EQ(iso(ajouterHeures(m(2024, 3, 31, 1, 30), 1)), "2024-03-31T02:30:00.000");
    // -43200 minutes is exactly 30 days, so 31 March goes back to 1 March at the same wall time.
    EXPECT_EQ(iso(ajouterMinutes(m(2024, 3, 31, 10), -43200)), "2024-03-01T10:00:00.000");
    EXPECT_EQ(iso(ajouterJours(m(2024, 10, 26, 8), 1)), "2024-10-27T08:00:00.000");
}

// Local moments become real instants; a skipped wall time maps to the instant of the change, and a
// repeated one maps to its first pass.
TEST(Moments, LocalClockToRealInstantAcrossChangesOfClock) {
    struct Cas {
        double local;
        qint64 instant;
        const char* pourquoi;
    };
    const Cas cas[] = {
        {m(2024, 6, 10, 10), utc(2024, 6, 10, 8), "summer"},
        {m(2024, 1, 10, 10), utc(2024, 1, 10, 9), "winter"},
        {m(2024, 3, 31, 1, 30), utc(2024, 3, 31, 0, 30), "before the spring change"},
        {m(2024, 3, 31, 3, 30), utc(2024, 3, 31, 1, 30), "after the spring change"},
        {m(2024, 3, 31, 2, 30), utc(2024, 3, 31, 1), "skipped: the change itself"},
        {m(2024, 10, 27, 2, 30), utc(2024, 10, 27, 0, 30), "repeated: the first pass"},
        {m(2024, 10, 27, 3, 30), utc(2024, 10, 27, 2, 30), "after the autumn change"},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(instantDe(c.local), c.instant) << c.pourquoi;
    // Back from an instant: the second pass of the repeated hour shows the same wall clock.
    EXPECT_EQ(iso(momentLocal(utc(2024, 10, 27, 0, 30))), "2024-10-27T02:30:00.000");
    // 01:30 UTC is the second pass of the repeated hour, so the round trip is not one-to-one
    // there.
    EXPECT_EQ(iso(momentLocal(utc(2024, 10, 27, 1, 30))), "2024-10-27T02:30:00.000");
    EXPECT_EQ(iso(momentLocal(1718006400000)), "2024-06-10T10:00:00.000");
}

TEST(Moments, StoredTextReadsBackWithEitherSeparator) {
    const std::pair<const char*, double> cas[] = {
        {"38353,375", 38353.375},
        {"38353.375", 38353.375},
        {" 45453,4759259259 ", 45453.4759259259},
        {"0", 0.0},
        {"-1,25", -1.25},
    };
    for (auto [texte, attendu] : cas) {
        const auto v = lireStocke(QString::fromLatin1(texte));
        ASSERT_TRUE(v.has_value()) << texte;
        EXPECT_DOUBLE_EQ(*v, attendu) << texte;
    }
    for (const char* mauvais : {"", "abc", "1,2,3", "nan", "inf", "1e999", "38353;375"})
        EXPECT_FALSE(lireStocke(QString::fromLatin1(mauvais)).has_value()) << mauvais;
    // What is written reads back to the same millisecond, whatever the separator in force.
    for (double t :
         {m(2024, 6, 10, 11, 25, 20), m(1990, 7, 14), m(2005, 1, 1, 9), m(9999, 12, 31, 23, 59, 59)}) {
        const QString s = texteStocke(t);
        // The stored form is capped at 16 characters even for the widest year with seconds.
        EXPECT_LE(s.size() - 1, 15) << s.toStdString();
        EXPECT_EQ(comparer(*lireStocke(s), t), 0) << s.toStdString();
    }
}
