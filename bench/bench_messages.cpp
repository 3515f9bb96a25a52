// The message store in the window: loading a tree of 10,000 nodes, and opening a received
// message of 1 MiB in the viewer.
#include "bench/support/MaisonPrivee.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "messaging/Rtf.h"
#include "messaging/StockMessages.h"
#include "messaging/UChat.h"
#include "tests/support/DoubluresPrincipale.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

std::unique_ptr<TForm_chat> fenetre(PrincipaleEssai& principale) {
    return std::make_unique<TForm_chat>(
        principale,
        ReseauChat{std::make_unique<TPointUDP>(0, QHostAddress::LocalHost, QHostAddress::LocalHost),
                   std::make_unique<TServeurMessages>(0, QHostAddress::LocalHost)});
}

void BM_ChargerArbre10000(benchmark::State& state) {
    // Threads of conversation: a message and its answers, three levels deep at most.
    QList<NoeudStocke> noeuds;
    for (int i = 0; i < 10'000; ++i)
        noeuds.append({i % 4 == 0 ? 0 : std::min(i % 4, 2),
                       QStringLiteral("Utilisateur%1 (12/12/2026 à 14:05:%2)").arg(i % 37).arg(i % 60), i,
                       i % 108});
    EcrireArbre(DossierMessages(), noeuds);
    PrincipaleEssai principale;
    auto chat = fenetre(principale);
    for (auto _ : state) {
        chat->ChargerArbre();
        benchmark::DoNotOptimize(chat->TreeView_MessageRecu()->topLevelItemCount());
    }
    state.counters["noeuds"] = double(chat->TreeView_MessageRecu()->topLevelItemCount());
    SupprimerArbre(DossierMessages());
}
BENCHMARK(BM_ChargerArbre10000)->Unit(benchmark::kMillisecond);

void BM_OuvrirMessage1Mio(benchmark::State& state) {
    // A rich message of about 1 MiB: paragraphs with bold words and a colour.
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat normal, gras;
    gras.setFontWeight(QFont::Bold);
    gras.setForeground(QColor(200, 0, 0));
    while (doc.characterCount() < (1 << 20)) {
        c.insertText(QStringLiteral("Une ligne de texte accentué, à lire tranquillement : "), normal);
        c.insertText(QStringLiteral("important"), gras);
        c.insertBlock();
    }
    const QString dossier = DossierMessages();
    ecrireFichierAtomique(FichierMessage(dossier, 0), rtf::ecrire(doc));
    ecrireFichierAtomique(FichierMessage(dossier, 1), "court\r\n");
    EcrireArbre(dossier, {{0, QStringLiteral("Gros"), 0, 0}, {0, QStringLiteral("Petit"), 1, 0}});
    PrincipaleEssai principale;
    auto chat = fenetre(principale);
    QTreeWidget* arbre = chat->TreeView_MessageRecu();
    for (auto _ : state) {
        state.PauseTiming();
        arbre->setCurrentItem(arbre->topLevelItem(1));
        state.ResumeTiming();
        arbre->setCurrentItem(arbre->topLevelItem(0));
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(FichierMessage(dossier, 0)).size());
    ViderCacheMessages(dossier);
}
BENCHMARK(BM_OuvrirMessage1Mio)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Nothing of the user's own settings or store: a private home for the run.
    MaisonPrivee maison(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LibererContexte();
    return 0;
}
