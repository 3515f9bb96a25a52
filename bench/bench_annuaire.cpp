// The phone directory's logic at a large size: opening it (10,000 private entries from the store,
// 10,000 public ones from their file), filtering one tab, importing 100,000 CSV lines, closing.
// Goals: opening <= 300 ms, one tab <= 50 ms, the import <= 2 s.
#include "core/Reglages.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "directory/Annuaire.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPrives = 10000;
constexpr int kPublics = 10000;
constexpr int kLignesCsv = 100000;

// The benchmark's private HOME holds the files.
QString dossier() {
    return qEnvironmentVariable("HOME");
}

// Names as a French directory holds them: accents, both cases, particles, digits now and then.
QString nom(int i) {
    static const char16_t* const racines[] = {u"Dupont", u"élodie", u"Éric",   u"d'Artagnan", u"Lefèvre",
                                              u"Ménard", u"zoé",    u"Çelik",  u"Ôtsuka",     u"Martin",
                                              u"Bœuf",   u"3M",     u"Nguyen", u"Dubois",     u"Œuvray"};
    return QString::fromUtf16(racines[i % 15]) + QString::number(i / 15);
}

FicheTelephone fiche(int i) {
    FicheTelephone f;
    f.Nom = nom(i);
    f.Prenom = QStringLiteral("Prénom %1").arg(i);
    f.Numero = QStringLiteral("01 23 45 %1").arg(i % 100, 2, 10, QLatin1Char('0'));
    f.NumeroPro = QStringLiteral("02 98 76 54 32");
    f.NumeroPortable = QStringLiteral("06 12 34 56 78");
    f.Adresse = QStringLiteral("%1 rue de la Paix").arg(i);
    f.CodePostal = QStringLiteral("75002");
    f.Ville = QStringLiteral("Paris");
    f.EMail = QStringLiteral("personne%1@exemple.fr").arg(i);
    f.WWW = QStringLiteral("http://exemple.fr/%1").arg(i);
    return f;
}

void preparer() {
    reglages::FichierTelephonePrive.ecrire(QString());
    reglages::UtiliserAnnuairePublic.ecrire(false);
    {
        Annuaire a;
        for (int i = 0; i < kPrives; ++i)
            a.Ajouter(fiche(i));
        a.SauverAnnuaire();
    }
    QList<FicheTelephone> publiques;
    for (int i = 0; i < kPublics; ++i)
        publiques << fiche(kPrives + i);
    // The private file's keys differ only for the professional number: good enough as a public file.
    const QString publique = dossier() + QStringLiteral("/public.annuaire");
    ecrireFichierAtomique(publique, Annuaire::texteAnnuairePrive(publiques));
    reglages::FichierTelephonePublic.ecrire(publique);
    reglages::UtiliserAnnuairePublic.ecrire(true);

    QByteArray csv;
    for (int i = 0; i < kLignesCsv; ++i) {
        const FicheTelephone f = fiche(i);
        csv += (QStringList{f.Prenom, f.Nom, f.EMail, f.Adresse, f.Ville, f.CodePostal, f.Numero,
                            f.NumeroPortable, f.WWW, f.NumeroPro}
                    .join(u';') +
                QStringLiteral("\r\n"))
                   .toUtf8();
    }
    ecrireFichierAtomique(dossier() + QStringLiteral("/import.csv"), csv);
}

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
    QTemporaryDir maison;
    qputenv("HOME", maison.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (maison.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (maison.path() + "/.local/share").toUtf8());
    QCoreApplication app(argc, argv);
    preparer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
