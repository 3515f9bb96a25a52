// Helpers of the scheduler tests: Paris time, moments from calendar values, a clock that stands
// still, actions that are only recorded, a store that only counts.
#pragma once

#include "scheduler/Echeances.h"
#include "scheduler/Moments.h"
#include "scheduler/Planificateur.h"
#include "tests/support/DoubluresPlanificateur.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <gtest/gtest.h>

namespace aides {

// Every expectation about changes of clock is written for Paris.
inline void heureDeParis() {
    qputenv("TZ", "Europe/Paris");
    tzset();
}

// A wall-clock moment, exact to the millisecond.
inline double m(int a, int mo, int j, int h = 0, int mi = 0, int s = 0) {
    const qint64 ms = qint64(moments::momentDe(QDate(a, mo, j))) * moments::kMsParJour +
                      ((qint64(h) * 60 + mi) * 60 + s) * 1000;
    return double(ms) / double(moments::kMsParJour);
}

// The instant of a UTC date and time.
inline qint64 utc(int a, int mo, int j, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(a, mo, j), QTime(h, mi, s), Qt::UTC).toMSecsSinceEpoch();
}

using ::HorlogeFixe;

class ActionsEnregistrees final : public IActionsEvenement {
public:
    QStringList appels;
    void LancerTraitementRendezVous(const TEnregistrementEvenement& e) override {
        appels << "rappel " + e.Nom;
    }
    void LancerTraitementLancerTache(const TEnregistrementEvenement& e) override {
        appels << "programme " + e.Nom;
    }
    void LancerTraitementCourrier(const TEnregistrementEvenement& e) override {
        appels << "courrier " + e.Nom;
    }
    void LancerTraitementEteindreMachine(quint8 k) override {
        appels << QStringLiteral("extinction %1").arg(k);
    }
    void TypeInconnu(const TEnregistrementEvenement& e) override { appels << "inconnu " + e.Nom; }
    void AlerteSuivante() override { appels << "alerte suivante"; }
    void Erreur(const QString& message) override { appels << "erreur " + message; }
};

class StockageCompte final : public IStockageEvenements {
public:
    int sauvegardes = 0;
    qsizetype dernierNombre = 0;
    int charger(TListeEvenements& liste) override {
        liste.clear();
        return 0;
    }
    void sauver(const TListeEvenements& e, const TListeEvenements& r) override {
        ++sauvegardes;
        dernierNombre = qsizetype(e.size() + r.size());
    }
};

inline std::unique_ptr<TEnregistrementEvenement> evenement(const QString& nom, double date, quint8 type = 1) {
    auto e = std::make_unique<TEnregistrementEvenement>();
    e->Nom = nom;
    e->DateEvenement = date;
    e->TypeEvenement = type;
    e->Actif = true;
    e->Prevenir = 5; // no lead unless a test sets one
    return e;
}

// A scheduler over the fakes, the clock at an instant.
struct Banc {
    HorlogeFixe horloge;
    ActionsEnregistrees actions;
    StockageCompte stockage;
    TPlanificateur p{horloge, actions, stockage};
    explicit Banc(qint64 instant) { horloge.instant = instant; }
    TEnregistrementEvenement* ajouter(std::unique_ptr<TEnregistrementEvenement> e) {
        p.ListeEvenements().push_back(std::move(e));
        return p.ListeEvenements().back().get();
    }
    // Arms, then runs the ticks due at once (the clock does not move); returns their number.
    int rattraper(int max = 1000) {
        p.ArmerTimer();
        int n = 0;
        while (p.TimerArme() && p.IntervalleTimer() < 60000 && n < max) {
            p.Timer_ProchaineEcheanceTimer();
            ++n;
        }
        return n;
    }
};

inline QString iso(double t) {
    return moments::texteIso(t);
}

} // namespace aides
