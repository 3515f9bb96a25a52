// RTF of the messages: bytes written and read per second on a long message of about 1 MiB of
// RTF, French paragraphs with accents, bold, italic, colours, sizes, fonts and links, as the
// messaging window makes them. The goal is 50 MB/s or more each way on the message as people
// write one (argument 25: a formatted span of one to four words every 25 words or so); the dense
// one (8) changes the look every few words and shows what a run costs the document.
#include "messaging/Rtf.h"

#include <QTextCursor>
#include <QTextDocument>
#include <array>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr std::array<const char16_t*, 44> kMots = {
    u"réunion",     u"à",    u"été",      u"prévue",      u"demain",  u"matin",   u"dans",     u"la",
    u"salle",       u"du",   u"deuxième", u"étage",       u"merci",   u"de",      u"préparer", u"le",
    u"budget",      u"où",   u"ça",       u"coûte",       u"1 250 €", u"et",      u"l’ordre",  u"jour",
    u"«",           u"»",    u"Noël",     u"cœur",        u"garçon",  u"fenêtre", u"là-bas",   u"très",
    u"bien",        u"…",    u"les",      u"imprimantes", u"réseau",  u"poste",   u"Hélène",   u"François",
    u"aujourd’hui", u"pour", u"vous",     u"tous",
};

QString mot(quint32 alea) {
    return QString::fromUtf16(kMots[alea % kMots.size()]);
}

QTextCharFormat formatDeBase() {
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("Courier New")});
    f.setFontPointSize(10);
    f.setForeground(Qt::black);
    return f;
}

// Deterministic: the same document at every run. About one word in motsParSpan starts a span.
void construire(QTextDocument& doc, int motsParSpan) {
    doc.setDefaultFont(QFont(QStringLiteral("Courier New"), 10));
    std::mt19937 alea(42);
    const QList<QColor> couleurs = {QColor(0, 0, 128), QColor(192, 0, 0), QColor(0, 128, 0),
                                    QColor(128, 0, 128)};
    const QStringList familles = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                  QStringLiteral("Verdana")};
    QTextCursor c(&doc);
    c.beginEditBlock();
    bool premier = true;
    while (true) {
        QTextBlockFormat bloc;
        bloc.setAlignment(alea() % 6 == 0    ? Qt::AlignHCenter
                          : alea() % 10 == 0 ? Qt::AlignRight
                                             : Qt::AlignLeft);
        if (premier)
            c.setBlockFormat(bloc);
        else
            c.insertBlock(bloc, formatDeBase());
        premier = false;
        const int mots = 40 + static_cast<int>(alea() % 80);
        QString texte;
        for (int i = 0; i < mots; ++i) {
            texte += mot(alea()) + QLatin1Char(' ');
            if (alea() % motsParSpan != 0)
                continue;
            c.insertText(texte, formatDeBase());
            texte.clear();
            // A formatted span of a few words.
            QTextCharFormat f = formatDeBase();
            QString span = mot(alea());
            for (int n = static_cast<int>(alea() % 4); n > 0; --n)
                span += QLatin1Char(' ') + mot(alea());
            switch (alea() % 5) {
            case 0:
                f.setFontWeight(QFont::Bold);
                break;
            case 1:
                f.setFontItalic(true);
                break;
            case 2:
                f.setForeground(couleurs[static_cast<int>(alea() % couleurs.size())]);
                break;
            case 3:
                f.setFontPointSize(12 + alea() % 8);
                f.setFontFamilies({familles[static_cast<int>(alea() % familles.size())]});
                break;
            default:
                span = QStringLiteral("https://intranet.exemple.fr/page%1").arg(alea() % 1000);
                f.setAnchor(true);
                f.setAnchorHref(span);
                f.setFontUnderline(true);
                f.setForeground(Qt::blue);
                break;
            }
            c.insertText(span, f);
            c.insertText(QStringLiteral(" "), formatDeBase());
        }
        c.insertText(texte, formatDeBase());
        if (doc.characterCount() > 700'000)
            break;
    }
    c.endEditBlock();
}

void BM_Ecrire(benchmark::State& state) {
    QTextDocument doc;
    construire(doc, static_cast<int>(state.range(0)));
    qsizetype octets = 0;
    for (auto _ : state) {
        const QByteArray rtf = rtf::ecrire(doc);
        octets = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    state.SetBytesProcessed(state.iterations() * octets);
    state.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(BM_Ecrire)->Arg(25)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Lire(benchmark::State& state) {
    QTextDocument source;
    construire(source, static_cast<int>(state.range(0)));
    const QByteArray rtf = rtf::ecrire(source);
    QTextDocument doc;
    for (auto _ : state) {
        const rtf::Lecture l = rtf::lire(rtf, doc);
        if (!l.ok || !l.erreur.isEmpty())
            state.SkipWithError("the written RTF does not read back");
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["octets"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_Lire)->Arg(25)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
