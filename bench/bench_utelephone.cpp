// The directory window at a large size, offscreen: opening it over 10,000 private and 10,000
// public entries (shown and painted once), switching tabs, and a 100,000-line CSV import seen
// from the window. Goals: opening <= 300 ms, one tab switch <= 50 ms.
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
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The machine is shared: the best of several rounds says what the code costs.
double plusPetit(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

constexpr int kPrives = 10000;
constexpr int kPublics = 10000;
constexpr int kLignesCsv = 100000;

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
    QTemporaryDir maison;
    qputenv("HOME", maison.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (maison.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (maison.path() + "/.local/share").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnregistrerTextesDefaut();
    preparer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
