// The preferences dialog: opening it (every page built and every value loaded) and its OK (every
// value stored and the program brought in line), against a settings store in a private HOME.
#include "bench/support/MaisonPrivee.h"
#include "core/Reglages.h"
#include "core/ULangageDefaut.h"
#include "preferences/UPreferences.h"
#include "tests/support/DoubluresPrincipale.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

struct HoteMuet final : IHotePreferences {
    void suspendreMessagerie() override {}
    void reglerMessagerie(bool, int) override {}
    void annoncerIcone() override {}
    void choisirLangage(const QString&) override {}
    void lancementAutomatique(bool) override {}
};

// A store as a user of some months leaves it: accounts and post-its.
void remplir() {
    QStringList libelles, hotes, postIts;
    for (int i = 0; i < 5; ++i) {
        libelles << QStringLiteral("Compte %1").arg(i);
        hotes << QStringLiteral("pop%1.example").arg(i);
    }
    for (int i = 0; i < 30; ++i)
        postIts << QStringLiteral("Note %1").arg(i);
    reglages::EmailLibelle.ecrire(libelles);
    reglages::EmailHote.ecrire(hotes);
    reglages::PostItListe.ecrire(postIts);
    reglages::Edit_LibelleCompte.ecrire(QStringLiteral("Compte 2"));
    reglages::ChoixPersonnage.ecrire(QStringLiteral("40"));
}

void BM_OuvrirPreferences(benchmark::State& state) {
    PrincipaleEssai principale;
    HoteMuet hote;
    for (auto _ : state) {
        TForm_Preferences d(principale, hote, TForm_Preferences::Options);
        benchmark::DoNotOptimize(d.valeurs());
    }
}
BENCHMARK(BM_OuvrirPreferences)->Unit(benchmark::kMillisecond);

void BM_EnregistrerPreferences(benchmark::State& state) {
    PrincipaleEssai principale;
    HoteMuet hote;
    TForm_Preferences d(principale, hote);
    const ValeursPreferences v = d.valeurs();
    for (auto _ : state)
        EnregistrerPreferences(v, d.comptes(), hote, [](const QString&) {});
}
BENCHMARK(BM_EnregistrerPreferences)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    MaisonPrivee maison(true);
    QApplication app(argc, argv);
    EnregistrerTextesDefaut();
    remplir();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
