// The directory window at a large size, offscreen: opening it over 10,000 private and 10,000
// public entries (shown and painted once), switching tabs, and a 100,000-line CSV import seen
// from the window. Goals: opening <= 300 ms, one tab switch <= 50 ms.
#include "bench/support/AnnuaireGrand.h"
#include "bench/support/MaisonPrivee.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "directory/UTelephone.h"
#include "tests/support/DoubluresPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace annuairegrand;

// The machine is shared: the best of several rounds says what the code costs.
double plusPetit(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// From the tray command to a painted window; the window of the previous round is freed (without
// its close, which would store the entries) outside the timing.
void BM_OuvrirTelephone(benchmark::State& state) {
    PrincipaleEssai principale;
    for (auto _ : state) {
        auto* f = new TForm_Telephone(principale);
        f->show();
        QCoreApplication::processEvents();
        if (f->annuaire().nombre() != kPrives + kPublics)
            state.SkipWithError("wrong count");
        state.PauseTiming();
        delete f;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OuvrirTelephone)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", plusPetit);

// The close: 10,000 private entries to the store (the private file is off, as prepared), the
// end posted; the window freed outside the timing.
void BM_FermerTelephone(benchmark::State& state) {
    PrincipaleEssai principale;
    for (auto _ : state) {
        state.PauseTiming();
        QPointer<TForm_Telephone> f = new TForm_Telephone(principale);
        f->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        f->FermerAnnuaire();
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (f)
            state.SkipWithError("window not freed");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FermerTelephone)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", plusPetit);

// One tab switch, rows rebuilt and painted: 0 "A" (none), 3 "D" (4,000), 26 "Autres" (8,000),
// 27 "Tous" (20,000). Each round comes from tab "Z".
void BM_ChangerOnglet(benchmark::State& state) {
    PrincipaleEssai principale;
    auto f = std::make_unique<TForm_Telephone>(principale);
    f->show();
    QCoreApplication::processEvents();
    auto* onglets = f->findChild<QTabBar*>(QStringLiteral("TabControl_Telephone"));
    const int cible = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        onglets->setCurrentIndex(25);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        onglets->setCurrentIndex(cible);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ChangerOnglet)
    ->Arg(0)
    ->Arg(3)
    ->Arg(26)
    ->Arg(27)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", plusPetit);

// The import as the user sees it: from the command to the new rows. The counter gives the
// longest time the event loop went without a turn meanwhile.
void BM_ImporterCsvFenetre(benchmark::State& state) {
    PrincipaleEssai principale;
    auto f = std::make_unique<TForm_Telephone>(principale);
    f->show();
    QCoreApplication::processEvents();
    const QString csv = dossier() + QStringLiteral("/import.csv");
    qint64 pire = 0;
    for (auto _ : state) {
        QEventLoop boucle;
        QTimer tic;
        tic.setInterval(1);
        QElapsedTimer ecart;
        QObject::connect(&tic, &QTimer::timeout, [&] { pire = std::max(pire, ecart.restart()); });
        QObject::connect(f.get(), &TForm_Telephone::importTermine, &boucle, &QEventLoop::quit);
        ecart.start();
        tic.start();
        f->ImporterCSV(csv);
        boucle.exec();
        QCoreApplication::processEvents(); // the new rows painted
        pire = std::max(pire, ecart.elapsed());
        if (f->annuaire().nombre() != kLignesCsv + kPublics)
            state.SkipWithError("wrong count");
    }
    state.counters["pire_attente_ms"] = double(pire);
}
BENCHMARK(BM_ImporterCsvFenetre)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", plusPetit);

} // namespace

int main(int argc, char** argv) {
    MaisonPrivee maison(true);
    QApplication app(argc, argv);
    EnregistrerTextesDefaut();
    preparer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
