// Hostile scheduler input: an ".rdv" import file, or the stored event lists. Reading must end in
// events or a French message, never crash or hang; what was loaded must store and load back the
// same; the due-time rules must hold on whatever was read. The first byte chooses: odd for the
// stored lists (one line per item, the nineteen lists in turn), even for an import file. Every
// input also goes, as stored text would, through the splitting of a program event's parameters
// and the making of a mail event's message, which must never let a value start a header.
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"
#include "scheduler/ActionsSysteme.h"
#include "scheduler/Echeances.h"
#include "scheduler/ImportRdv.h"
#include "scheduler/Moments.h"
#include "scheduler/Planificateur.h"
#include "tests/support/DoubluresPlanificateur.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

void verifierActions(const QByteArray& texte) {
    const QString t = QString::fromUtf8(texte);
    qsizetype caracteres = 0;
    for (const QString& a : DecouperParametres(t))
        caracteres += a.size();
    if (caracteres > t.size())
        std::abort();
    const QByteArray m = MessageCourrier({t, t.left(255), t.left(255)});
    const qsizetype fin = m.indexOf("\n\n");
    if (fin < 0)
        std::abort();
    static const char* const kEntetes[] = {
        "To: ", "Subject: ", "MIME-Version: ", "Content-Type: ", "Content-Transfer-Encoding: "};
    int n = 0;
    for (const QByteArray& ligne : m.left(fin).split('\n')) {
        if (ligne.startsWith(' '))
            continue; // the fold of an encoded subject
        if (n >= 5 || !ligne.startsWith(kEntetes[n]))
            std::abort();
        ++n;
    }
    if (n != 5)
        std::abort();
}

void verifierImport(const QByteArray& texte) {
    const TResultatImport r = ImporterRdv(texte, 2024, 50);
    if (r.evenements.size() > 50)
        std::abort();
    for (const auto& e : r.evenements)
        if (!moments::valide(e->DateEvenement) || e->Frequence != 5 || e->Actif)
            std::abort();
}

// Lines go to the nineteen lists in turn; the whole then goes through load, the rules, save, load.
void verifierStockage(const QByteArray& texte, TContexte& ctx) {
    const QStringList cles = ClesEvenement();
    QList<QStringList> listes(cles.size());
    qsizetype i = 0;
    for (const QByteArray& ligne : decouperLignes(texte))
        listes[i++ % cles.size()] << QString::fromLatin1(ligne);
    ctx.SupprimerSection(QStringLiteral("Evenement"));
    for (qsizetype c = 0; c < cles.size(); ++c)
        if (!listes[c].isEmpty() || c == 0)
            ctx.EcrireListe(listes[c], QStringLiteral("Evenement"), cles[c]);

    HorlogeFixe horloge(1718006400000); // Monday 10 June 2024, 10:00 in Paris
    SansActions actions;
    TStockageContexte stockage(ctx);
    TPlanificateur p(horloge, actions, stockage);
    p.ChargerEvenements();
    const size_t lus = p.ListeEvenements().size();
    if (lus > size_t(kMaxEvenements))
        std::abort();
    for (const auto& e : p.ListeEvenements()) {
        const double a = MomentAlerte(*e);
        JourExclu(e->JoursAExclure, a);
        AttenteJusqua(a, horloge.instant);
        TexteEcheance(a, horloge.instant);
        if (const auto d = DateSuivante(*e, horloge.instant);
            d && (!moments::valide(*d) || *d <= e->DateEvenement))
            std::abort(); // a period always moves the event forward
    }
    TListeEvenements copie;
    for (const auto& e : p.ListeEvenements())
        copie.push_back(std::make_unique<TEnregistrementEvenement>(*e));
    p.SauverEvenements();
    TListeEvenements relus;
    if (ChargerEvenements(ctx, relus) != 0 || relus.size() != lus)
        std::abort();
    for (size_t k = 0; k < lus; ++k) {
        const auto& x = *copie[k];
        const auto& y = *relus[k];
        if (x.Nom != y.Nom || x.Actif != y.Actif || x.PrevenirAutre != y.PrevenirAutre ||
            x.FrequenceAutre != y.FrequenceAutre || x.JoursAExclure != y.JoursAExclure ||
            std::llabs(moments::msDe(x.DateEvenement) - moments::msDe(y.DateEvenement)) > 1)
            std::abort();
    }
    // A few passes of the timer with the clock standing still (saved nowhere: the store was
    // checked above, and the passes stay fast).
    SansStockage rien;
    TPlanificateur q(horloge, actions, rien);
    q.ListeEvenements() = std::move(copie);
    q.ArmerTimer();
    for (int n = 0; n < 20 && q.TimerArme() && q.IntervalleTimer() < 60000; ++n)
        q.Timer_ProchaineEcheanceTimer();
    q.TexteProchaineEcheance();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char nom[] = "fuzz_rdv";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication app(argc, argv);
    static TContexte ctx(QStringLiteral("Bavardin"), QStringLiteral(":memory:"));
    static const bool paris = [] {
        qputenv("TZ", "Europe/Paris");
        tzset();
        return true;
    }();
    (void)paris;
    if (size == 0)
        return 0;
    const QByteArray texte(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] & 1)
        verifierStockage(texte, ctx);
    else
        verifierImport(texte);
    verifierActions(texte);
    return 0;
}
