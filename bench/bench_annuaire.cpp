// The phone directory's logic at a large size: opening it (10,000 private entries from the store,
// 10,000 public ones from their file), filtering one tab, importing 100,000 CSV lines, closing.
// Goals: opening <= 300 ms, one tab <= 50 ms, the import <= 2 s.
#include "bench/support/AnnuaireGrand.h"
#include "bench/support/MaisonPrivee.h"
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "directory/Annuaire.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace annuairegrand;

// Opening only: the directory of the previous round is freed outside the timing, as the window
// frees it when it closes.
template <class Charger> void chronometrerChargement(benchmark::State& state, Charger charger) {
    for (auto _ : state) {
        auto a = std::make_unique<Annuaire>();
        charger(*a);
        benchmark::DoNotOptimize(a->nombre());
        state.PauseTiming();
        a.reset();
        state.ResumeTiming();
    }
}

void BM_ChargerAnnuaire(benchmark::State& state) {
    chronometrerChargement(state, [&](Annuaire& a) {
        a.Charger();
        if (a.nombre() != kPrives + kPublics)
            state.SkipWithError("wrong count");
    });
}
BENCHMARK(BM_ChargerAnnuaire)->Unit(benchmark::kMillisecond);

// Its two halves: the store's ten lists, and the public file.
void BM_ChargerPrives(benchmark::State& state) {
    chronometrerChargement(state, [](Annuaire& a) { a.ChargerPrives(); });
}
BENCHMARK(BM_ChargerPrives)->Unit(benchmark::kMillisecond);

void BM_ChargerPublics(benchmark::State& state) {
    const QString publique = dossier() + QStringLiteral("/public.annuaire");
    chronometrerChargement(state, [&](Annuaire& a) { a.ChargerPublics(publique); });
}
BENCHMARK(BM_ChargerPublics)->Unit(benchmark::kMillisecond);

// One tab of the 20,000 entries: 0 "A" (few), 3 "D" (many), 26 "Autres", 27 "Tous" (all sorted).
void BM_FiltrerOnglet(benchmark::State& state) {
    Annuaire a;
    a.Charger();
    const Onglet onglet = Onglet::numero(int(state.range(0)));
    qsizetype n = 0;
    for (auto _ : state) {
        const QList<qsizetype> lignes = a.FiltrerOnglet(onglet);
        n = lignes.size();
        benchmark::DoNotOptimize(lignes.data());
    }
    state.counters["lignes"] = double(n);
}
BENCHMARK(BM_FiltrerOnglet)->Arg(0)->Arg(3)->Arg(26)->Arg(27)->Unit(benchmark::kMillisecond);

void BM_ImporterCsv(benchmark::State& state) {
    Annuaire a;
    a.Charger();
    const QString csv = dossier() + QStringLiteral("/import.csv");
    for (auto _ : state) {
        if (a.ImporterCSV(csv))
            state.SkipWithError("import failed");
        benchmark::DoNotOptimize(a.nombre());
    }
}
BENCHMARK(BM_ImporterCsv)->Unit(benchmark::kMillisecond);

// Closing with 10,000 private entries: the store's ten lists and the private file.
void BM_SauverAnnuaire(benchmark::State& state) {
    reglages::FichierTelephonePrive.ecrire(dossier() + QStringLiteral("/prive.annuaire"));
    Annuaire a;
    a.Charger();
    for (auto _ : state)
        if (a.SauverAnnuaire())
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SauverAnnuaire)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    MaisonPrivee maison;
    QCoreApplication app(argc, argv);
    preparer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
