// The about box's machine examination: all of it, from the worker's start to the report back on
// the user-interface thread (goal 500 ms), and the part that runs on the user-interface thread
// (the screens read, the report shown: goal 16 ms, one frame). Exits 1 when a goal is missed.
#include "accessories/RapportMachine.h"
#include "accessories/UApropos.h"
#include "accessories/USysInfoThread.h"
#include "bench/support/MaisonPrivee.h"
#include "core/ULangageDefaut.h"
#include "tests/support/DoubluresPrincipale.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// One examination as the window runs it: started, its report received by the event loop.
QStringList examiner() {
    QStringList rapport;
    QEventLoop boucle;
    auto fil = std::make_unique<TSysInfoThread>(TForm_aide::EntreeInterface());
    QObject::connect(fil.get(), &TSysInfoThread::rapportPret, &boucle, [&](const QStringList& r) {
        rapport = r;
        boucle.quit();
    });
    fil->start();
    boucle.exec();
    TSysInfoThread::terminer(std::move(fil));
    return rapport;
}

void BM_ExamenComplet(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(examiner());
}
BENCHMARK(BM_ExamenComplet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PartieInterface(benchmark::State& state) {
    PrincipaleEssai principale;
    TForm_aide fenetre(principale);
    const QStringList rapport = examiner();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TForm_aide::EntreeInterface());
        fenetre.AfficherRapport(rapport);
    }
    state.counters["lignes"] = double(rapport.size());
}
BENCHMARK(BM_PartieInterface)->Unit(benchmark::kMillisecond);

// Median of several runs, in milliseconds.
template <class F> double mediane(F&& f, int fois = 9) {
    std::vector<double> ms;
    for (int i = 0; i < fois; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    MaisonPrivee maison(true);
    QApplication app(argc, argv);
    EnregistrerTextesDefaut();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double complet = mediane([] { examiner(); });
    PrincipaleEssai principale;
    TForm_aide fenetre(principale);
    const QStringList rapport = examiner();
    const double interface = mediane([&] {
        TForm_aide::EntreeInterface();
        fenetre.AfficherRapport(rapport);
    });
    std::printf("Whole examination: %.2f ms (goal 500 ms)\nUser-interface thread: %.2f ms (goal 16 ms)\n",
                complet, interface);
    return complet <= 500 && interface <= 16 ? 0 : 1;
}
