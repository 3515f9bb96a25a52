// Presence datagrams handled per second: CONNEXION from distinct names (each answered by a
// real BIENVENUE sent on the loopback) and BIENVENUE from known names, through the endpoint's
// splitting and the table.
#include "core/Ucontexte.h"
#include "messaging/PointUDP.h"
#include "messaging/Presence.h"
#include "tests/support/DoubluresPresence.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Lets events run as the messaging window does, so that the answers really leave.
HotePresenceNul hoteReel() {
    return HotePresenceNul([] { QCoreApplication::processEvents(); });
}

void BM_ConnexionsDistinctes(benchmark::State& state) {
    QTemporaryDir dir;
    TContexte ctx(QStringLiteral("Bavardin"), dir.filePath(QStringLiteral("r.sqlite")));
    HotePresenceNul hote = hoteReel();
    // Answers go back to the endpoint's own loopback port, where nothing handles them: the
    // cost of sending and reading stays, the echo's handling does not.
    TPointUDP point(0, QHostAddress::LocalHost, QHostAddress::LocalHost);
    point.activer(nullptr);
    std::vector<QByteArray> datagrammes;
    for (int i = 0; i < 1000; ++i)
        datagrammes.push_back(
            ConstruireDatagramme(QStringLiteral("CONNEXION"), QStringLiteral("PC-%1").arg(i),
                                 QStringLiteral("Utilisateur%1").arg(i), QString::number(i % 108)));
    for (auto _ : state) {
        state.PauseTiming();
        TPresence p(hote, point, QStringLiteral("PC-MOI"));
        state.ResumeTiming();
        for (const QByteArray& d : datagrammes)
            p.TraiterDatagramme(d, QStringLiteral("198.18.0.7"));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ConnexionsDistinctes)->Unit(benchmark::kMillisecond);

void BM_BienvenueConnus(benchmark::State& state) {
    QTemporaryDir dir;
    TContexte ctx(QStringLiteral("Bavardin"), dir.filePath(QStringLiteral("r.sqlite")));
    HotePresenceNul hote;
    TPointUDP point(0, QHostAddress::LocalHost, QHostAddress::LocalHost);
    point.activer(nullptr);
    TPresence p(hote, point, QStringLiteral("PC-MOI"));
    std::vector<QByteArray> datagrammes;
    for (int i = 0; i < 1000; ++i) {
        datagrammes.push_back(ConstruireDatagramme(QStringLiteral("BIENVENUE"),
                                                   QStringLiteral("PC-%1").arg(i),
                                                   QStringLiteral("U%1").arg(i), QStringLiteral("3")));
        p.TraiterDatagramme(datagrammes.back(), QStringLiteral("198.18.0.7"));
    }
    for (auto _ : state)
        for (const QByteArray& d : datagrammes)
            p.TraiterDatagramme(d, QStringLiteral("198.18.0.7"));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_BienvenueConnus)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
