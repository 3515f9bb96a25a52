/*
 * Implements the moment arithmetic declared in Moments.h, where a moment is a fractional day
 * count. Every date, weekday, comparison and text decision goes through msDe, which rounds the
 * moment to the millisecond. jourDe then floors that value with divBas, so moments before day 0
 * still get the right date part. Calendar month arithmetic returns NaN for moments or results out
 * of range. momentLocal and instantDe convert between wall-clock moments and UTC instants using
 * Qt's local time zone, through decalage.
 */
#include "scheduler/Moments.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace moments {

namespace {

const QDate kJourZero(1899, 12, 30);

// Floor division, since C++ division truncates toward zero. For -1 / 86400000 the quotient is 0
// with a non-zero remainder and differing signs, so the result is -1: 23:59:59.999 on 29 December
// 1899 falls on day -1.
qint64 divBas(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Milliseconds the local clock is ahead of UTC at an instant.
qint64 decalage(qint64 instant) {
    return qint64(QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc()) * 1000;
}

QLocale localeUtilisateur() {
    const QLocale l = QLocale::system();
    // A bare C locale is treated as French (France), so separators and formats follow the
    // program's French default.
    return l.language() == QLocale::C ? QLocale(QLocale::French, QLocale::France) : l;
}

constexpr double kHorsLimites = std::numeric_limits<double>::quiet_NaN();

} // namespace

bool valide(double t) {
    return std::isfinite(t) && t >= kPremierJour && t < kApresDernierJour;
}

qint64 msDe(double t) {
    // Far outside any date the program handles; kept total so that hostile values cannot trap.
    constexpr double kLimite = 1e9;
    if (!std::isfinite(t))
        return 0;
    // The clamp to ±1e9 days keeps the product below about 8.64e16, inside qint64. For example t =
    // 1.5 gives 129600000 ms.
    return std::llround(std::clamp(t, -kLimite, kLimite) * double(kMsParJour));
}

qint64 jourDe(double t) {
    return divBas(msDe(t), kMsParJour);
}

double heureDe(double t) {
    return t - double(jourDe(t));
}

QDate dateDe(double t) {
    return kJourZero.addDays(jourDe(t));
}

double momentDe(const QDate& date) {
    return double(kJourZero.daysTo(date));
}

int jourSemaine(double t) {
    // Day 0 was a Saturday.
    return int(((jourDe(t) % 7) + 7 + 5) % 7) + 1;
}

int comparer(double a, double b) {
    const qint64 x = msDe(a);
    const qint64 y = msDe(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

double ajouterMinutes(double t, qint64 n) {
    return (t * 1440 + double(n)) / 1440;
}

double ajouterHeures(double t, qint64 n) {
    return (t * 24 + double(n)) / 24;
}

double ajouterJours(double t, qint64 n) {
    return t + double(n);
}

double ajouterMois(double t, qint64 n) {
    if (!valide(t))
        return kHorsLimites;
    const QDate d = dateDe(t);
    // Months are counted from year 0. 31 January 2024 plus 1 gives total 24289, annee 2024, mois
    // 2, and the day is lowered to 29 because February 2024 has 29 days.
    const qint64 total = qint64(d.year()) * 12 + (d.month() - 1) + n;
    const qint64 annee = divBas(total, 12);
    // Results outside years 1–99999 give NaN instead of an invalid QDate.
    if (annee < 1 || annee > 99999)
        return kHorsLimites;
    const int mois = int(total - annee * 12) + 1;
    const int jour = std::min(d.day(), QDate(int(annee), mois, 1).daysInMonth());
    return momentDe(QDate(int(annee), mois, jour)) + heureDe(t);
}

double ajouterAnnees(double t, qint64 n) {
    return ajouterMois(t, 12 * n);
}

double momentLocal(qint64 instant) {
    // The wall-clock milliseconds are the instant plus the local offset, shifted from 1970 to day
    // 0.
    const qint64 mur = instant + decalage(instant) + kJourEpoque * kMsParJour;
    return double(mur) / double(kMsParJour);
}

qint64 instantDe(double t) {
    const qint64 mur = msDe(t) - kJourEpoque * kMsParJour;
    // The offsets a day either side bracket any change of clock near t.
    const qint64 avant = decalage(mur - kMsParJour);
    const qint64 apres = decalage(mur + kMsParJour);
    std::optional<qint64> premier;
    // Each offset gives a candidate, which is kept only if the zone really uses that offset at
    // that instant. In a repeated hour both candidates pass and the smaller one is the first pass.
    for (qint64 o : {avant, apres}) {
        const qint64 i = mur - o;
        if (decalage(i) == o && (!premier || i < *premier))
            premier = i;
    }
    if (premier)
        return *premier;
    if (apres <= avant)
        return mur - decalage(mur); // no gap shape: not a real zone's change, take the plain offset
    // A skipped time: the first instant whose local clock reaches t is the change itself.
    qint64 bas = mur - apres;
    qint64 haut = mur - avant;
    // Binary search for the smallest instant in [mur - apres, mur - avant] whose local clock is at
    // or past t. For a time skipped by a change of clock, this lands on the instant of the change.
    while (bas < haut) {
        const qint64 milieu = bas + (haut - bas) / 2;
        if (milieu + decalage(milieu) >= mur)
            haut = milieu;
        else
            bas = milieu + 1;
    }
    return bas;
}

QString texteStocke(double t) {
    // 'g' with 15 digits, then the locale's separator: 45000.5 becomes "45000,5" under French.
    QString s = QString::number(t, 'g', 15);
    const QString point = localeUtilisateur().decimalPoint();
    if (point != QStringLiteral("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

std::optional<double> lireStocke(const QString& texte) {
    QString s = texte.trimmed();
    // Commas become points so that both separators read with the C locale.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString texteIso(double t) {
    const qint64 ms = msDe(t);
    // With floor division the remainder is always in [0, 86400000), so a negative moment still
    // prints a time between 00:00 and 23:59.
    const qint64 jour = divBas(ms, kMsParJour);
    const qint64 reste = ms - jour * kMsParJour;
    const QDate d = kJourZero.addDays(jour);
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(reste / 3600000, 2, 10, QLatin1Char('0'))
        .arg(reste / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(reste / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(reste % 1000, 3, 10, QLatin1Char('0'));
}

QString texteJours(double t) {
    char tampon[64];
    // Without a precision, to_chars gives the shortest round-trip form. The result is "nan" when
    // the fixed form does not fit in 64 characters.
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, t, std::chars_format::fixed);
    if (r.ec != std::errc())
        return QStringLiteral("nan");
    return QString::fromLatin1(tampon, r.ptr - tampon);
}

} // namespace moments
