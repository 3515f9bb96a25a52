// The scheduler with a full list: CalculerIntervalle sorts and looks for the next event at every
// arming; a save writes nineteen lists; a load reads them back and sorts them as the start does.
// And the catch-up of a daily event ten years behind.
#include "core/Ucontexte.h"
#include "scheduler/Planificateur.h"
#include "tests/support/DoubluresPlanificateur.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

constexpr qint64 kMaintenant = 1718006400000; // 10 June 2024, 10:00 in Paris

// Events spread over a year, in a shuffled order, all but the last inactive so the search walks.
void remplir(TListeEvenements& liste) {
    for (int i = 0; i < kMaxEvenements; ++i) {
        auto e = std::make_unique<TEnregistrementEvenement>();
        e->Nom = QStringLiteral("Évènement %1").arg(i);
        e->DateEvenement = 45453.0 + (i * 7919 % kMaxEvenements) * 0.365;
        e->Actif = i == kMaxEvenements - 1;
        e->Frequence = 5;
        e->Prevenir = 3;
        liste.push_back(std::move(e));
    }
}

void CalculerIntervalle(benchmark::State& state) {
    HorlogeFixe horloge(kMaintenant);
    SansActions actions;
    SansStockage stockage;
    TPlanificateur p(horloge, actions, stockage);
    remplir(p.ListeEvenements());
    for (auto _ : state)
        benchmark::DoNotOptimize(p.CalculerIntervalle());
}
BENCHMARK(CalculerIntervalle)->Unit(benchmark::kMicrosecond);

void SauverEtCharger(benchmark::State& state) {
    QTemporaryDir dir;
    TContexte ctx(QStringLiteral("Bavardin"), dir.filePath(QStringLiteral("registre.sqlite")));
    TListeEvenements liste;
    remplir(liste);
    for (auto _ : state) {
        SauverEvenements(ctx, liste, {});
        TListeEvenements lus;
        ChargerEvenements(ctx, lus);
        benchmark::DoNotOptimize(lus.size());
    }
}
BENCHMARK(SauverEtCharger)->Unit(benchmark::kMillisecond);

// What the start does: the 1,001 stored events read back and sorted by their alarm moment.
void ChargerEtTrier(benchmark::State& state) {
    QTemporaryDir dir;
    TContexte ctx(QStringLiteral("Bavardin"), dir.filePath(QStringLiteral("registre.sqlite")));
    TListeEvenements liste;
    remplir(liste);
    SauverEvenements(ctx, liste, {});
    HorlogeFixe horloge(kMaintenant);
    SansActions actions;
    TStockageContexte stockage(ctx);
    for (auto _ : state) {
        TPlanificateur p(horloge, actions, stockage);
        p.ChargerEvenements();
        p.TrierParMomentAlerte();
        benchmark::DoNotOptimize(p.ListeEvenements().size());
    }
}
BENCHMARK(ChargerEtTrier)->Unit(benchmark::kMillisecond);

// A daily event last seen ten years ago, moved on day by day to today (3,653 steps).
void Rattrapage10Ans(benchmark::State& state) {
    HorlogeFixe horloge(kMaintenant);
    SansActions actions;
    SansStockage stockage;
    const double aujourdhui = 45453.41666666666; // 10 June 2024, 10:00
    for (auto _ : state) {
        state.PauseTiming();
        TPlanificateur p(horloge, actions, stockage);
        auto e = std::make_unique<TEnregistrementEvenement>();
        e->DateEvenement = aujourdhui - 3653 + 0.5;
        e->Frequence = 2;
        e->Actif = true;
        TEnregistrementEvenement* r = p.AjouterEvenement(std::move(e));
        state.ResumeTiming();
        int pas = 0;
        while (r->Actif && r->DateEvenement < aujourdhui) {
            p.AvancerEvenement(r);
            ++pas;
        }
        state.counters["pas"] = pas;
    }
}
BENCHMARK(Rattrapage10Ans)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("TZ", "Europe/Paris");
    tzset();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
