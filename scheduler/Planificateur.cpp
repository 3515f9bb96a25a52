/*
 * The scheduler's core keeps two lists of owned records: the events and the reminder queue. It
 * arms a precise QTimer for the earliest due event, and on each tick hands that event to
 * IActionsEvenement and moves it on. m_prochain is a raw pointer into m_evenements set by
 * CalculerIntervalle; paths that remove records clear it, and the tick checks that it is still
 * listed before use. Waits beyond a day are split into day-long sleeps flagged by m_attenteLongue,
 * after which the interval is recomputed. Each change ends with SauverEvenements.
 */
#include "scheduler/Planificateur.h"

#include "core/ULangageDefaut.h"
#include "core/o_Fonctions.h"
#include "scheduler/ImportRdv.h"
#include "scheduler/Moments.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Interval used when the event is already due or less than a minute away: tick again almost at
// once.
constexpr int kDemiSeconde = 500;
// One day in milliseconds, the longest single wait; a longer wait is recomputed when it ends.
constexpr int kAttenteLongue = 86400000;

} // namespace

TCourrier PreparerCourrier(const TEnregistrementEvenement& e, const QString& dossier) {
    // The recipient as is, the subject cut to 255 characters, and the text file's lines joined
    // with CR LF and cut to 255 characters.
    return {e.CourrierDestinataire, e.CourrierSujet.left(255),
            LireTexteEvenement(e, dossier).join(QStringLiteral("\r\n")).left(255)};
}

TPlanificateur::TPlanificateur(IHorloge& horloge, IActionsEvenement& actions, IStockageEvenements& stockage,
                               QObject* parent)
    : QObject(parent), m_horloge(horloge), m_actions(actions), m_stockage(stockage) {
    // A coarse timer may be 5 % late: over a day's wait, more than an hour.
    Timer_ProchaineEcheance.setTimerType(Qt::PreciseTimer);
    // Every tick goes through tic so that exceptions are caught there.
    connect(&Timer_ProchaineEcheance, &QTimer::timeout, this, &TPlanificateur::tic);
}

TPlanificateur::~TPlanificateur() = default;

int TPlanificateur::ChargerEvenements() {
    // The list is refilled, so any pointer into the old content is dropped first.
    m_prochain = nullptr;
    return m_stockage.charger(m_evenements);
}

void TPlanificateur::SauverEvenements() {
    m_stockage.sauver(m_evenements, m_rappels);
}

void TPlanificateur::TrierParMomentAlerte() {
    ::TrierParMomentAlerte(m_evenements);
}

void TPlanificateur::appliquerTimer() {
    // The timer runs only when enabled with a non-zero interval; otherwise it is stopped.
    if (TimerArme()) {
        // As a window timer: setting the interval it already runs with does not restart it.
        if (!Timer_ProchaineEcheance.isActive() || Timer_ProchaineEcheance.interval() != m_intervalle)
            Timer_ProchaineEcheance.start(m_intervalle);
    } else {
        Timer_ProchaineEcheance.stop();
    }
}

void TPlanificateur::definirIntervalle(int ms) {
    m_intervalle = ms;
    appliquerTimer();
}

void TPlanificateur::ArmerTimer() {
    // A zero interval does not clear m_timerActif, but TimerArme stays false until a later
    // non-zero interval.
    m_intervalle = CalculerIntervalle();
    if (m_intervalle != 0)
        m_timerActif = true;
    appliquerTimer();
}

void TPlanificateur::DesactiverTimer() {
    m_timerActif = false;
    appliquerTimer();
}

void TPlanificateur::ActiverTimer() {
    if (m_intervalle != 0)
        m_timerActif = true;
    appliquerTimer();
}

int TPlanificateur::CalculerIntervalle() {
    // Never left pointing at a record that may be gone.
    m_prochain = nullptr;
    m_attenteLongue = false;
    if (m_evenements.empty())
        return 0;
    // Sorted by alert moment, so the first active record not already shown as a reminder is the
    // earliest due.
    TrierParMomentAlerte();
    const auto it = std::find_if(m_evenements.begin(), m_evenements.end(),
                                 [](const auto& e) { return e->Actif && !e->RappelAffiche; });
    if (it == m_evenements.end())
        return 0;
    m_prochain = it->get();
    const qint64 attente = AttenteJusqua(MomentAlerte(*m_prochain), m_horloge.maintenant());
    if (attente < 0)
        return kDemiSeconde;
    // Whole minutes, truncated: a 30 s wait gives 0 and a 500 ms tick, while 90 s gives a 60000 ms
    // interval.
    const qint64 minutes = attente / 60000;
    if (minutes == 0)
        return kDemiSeconde;
    if (minutes <= 1440)
        return int(minutes * 60000);
    m_attenteLongue = true;
    return kAttenteLongue;
}

void TPlanificateur::tic() {
    // Nothing may escape into the event loop; the window reports it.
    try {
        Timer_ProchaineEcheanceTimer();
    } catch (const EBavardin& e) {
        m_actions.Erreur(e.message());
    } catch (const std::exception& e) {
        m_actions.Erreur(QString::fromLocal8Bit(e.what()));
    }
}

void TPlanificateur::Timer_ProchaineEcheanceTimer() {
    // A day-long sleep ended: nothing is due yet, so only the interval is recomputed.
    if (m_attenteLongue) {
        m_attenteLongue = false;
        definirIntervalle(CalculerIntervalle());
        return;
    }
    // The timer is stopped while the event is handled. Each branch re-arms at the end except a
    // valid shutdown.
    DesactiverTimer();
    TEnregistrementEvenement* e = m_prochain;
    if (!e)
        return;
    // The window may have taken the record out of the list since the arming.
    if (std::none_of(m_evenements.begin(), m_evenements.end(), [e](const auto& p) { return p.get() == e; })) {
        ArmerTimer();
        return;
    }
    // The alert falls on an excluded weekday: this occurrence is skipped and the event moves to
    // its next date.
    if (JourExclu(e->JoursAExclure, MomentAlerte(*e))) {
        AvancerEvenement(e);
        ArmerTimer();
        return;
    }
    switch (e->TypeEvenement) {
    case 0:
        // Neither scheduled nor moved on until the user answers the reminder.
        m_rappels.push_back(retirer(m_evenements, e));
        // The record now sits in the reminder queue, no longer in m_evenements, so the pointer is
        // dropped.
        m_prochain = nullptr;
        m_actions.LancerTraitementRendezVous(*m_rappels.back());
        break;
    case 1:
        m_actions.LancerTraitementLancerTache(*e);
        AvancerEvenement(e);
        break;
    case 2:
        m_actions.LancerTraitementCourrier(*e);
        AvancerEvenement(e);
        break;
    case 3: {
        // Moved on and saved before the system goes down.
        const quint8 k = e->TypeExtinction;
        AvancerEvenement(e);
        m_actions.LancerTraitementEteindreMachine(k);
        // Kinds 0–4 leave the timer stopped while the system goes down.
        if (k <= 4)
            return;
        break; // an invalid kind shuts nothing down: keep scheduling
    }
    default:
        // The record is made inactive and saved right after this call.
        m_actions.TypeInconnu(*e);
        // Otherwise it would be due again half a second later, box after box.
        e->Actif = false;
        SauverEvenements();
        break;
    }
    ArmerTimer();
}

void TPlanificateur::AvancerEvenement(TEnregistrementEvenement* e) {
    if (!e)
        return;
    // A record deleted after use is freed here, since the pointer returned by retirer is
    // discarded. The caller's e is not used afterwards. FermetureFenetre re-arms and shows the
    // next notification.
    if (e->SupprimeApresEmploi) {
        if (m_prochain == e)
            m_prochain = nullptr;
        retirer(m_evenements, e);
        SauverEvenements();
        FermetureFenetre();
        return;
    }
    // Reactivated, with the reminder flag cleared; the next date is computed from now, and an
    // event with no next date becomes inactive.
    e->Actif = true;
    e->RappelAffiche = false;
    if (const auto date = DateSuivante(*e, m_horloge.maintenant()))
        e->DateEvenement = *date;
    else
        e->Actif = false;
    SauverEvenements();
}

QString TPlanificateur::TexteProchaineEcheance() const {
    if (!m_prochain) {
        const QString t =
            TexteDe(QStringLiteral("Form_RendezVous"), QStringLiteral("stPasDeProchainEvenement"));
        return t.isEmpty() ? QStringLiteral("Aucun évènement prévu") : t;
    }
    return TexteEcheance(MomentAlerte(*m_prochain), m_horloge.maintenant());
}

bool TPlanificateur::PeutAjouter(int nombre) const {
    // Both lists count against kMaxEvenements. nombre is 2 for a rendez-vous added together with
    // its mail.
    return qint64(m_evenements.size() + m_rappels.size()) + nombre <= kMaxEvenements;
}

TEnregistrementEvenement* TPlanificateur::AjouterEvenement(std::unique_ptr<TEnregistrementEvenement> e) {
    if (!e)
        return nullptr;
    if (!PeutAjouter())
        throw ELimiteEvenements();
    TEnregistrementEvenement* p = e.get();
    m_evenements.push_back(std::move(e));
    TrierParMomentAlerte();
    SauverEvenements();
    return p;
}

void TPlanificateur::EvenementModifie(TEnregistrementEvenement* e) {
    if (!e)
        return;
    // With the flag cleared, CalculerIntervalle considers the record again.
    e->RappelAffiche = false;
    TrierParMomentAlerte();
    SauverEvenements();
}

void TPlanificateur::SupprimerEvenement(TEnregistrementEvenement* e) {
    if (!e)
        return;
    SupprimerTexteEvenement(*e);
    if (m_prochain == e)
        m_prochain = nullptr;
    // The record may be in either list.
    if (!retirer(m_evenements, e))
        retirer(m_rappels, e);
    TrierParMomentAlerte();
    SauverEvenements();
}

QString TPlanificateur::AttribuerFichierTexte() const {
    QStringList pris;
    // File names from both lists are taken, so the new name differs from all of them.
    for (const auto* liste : {&m_evenements, &m_rappels})
        for (const auto& e : *liste)
            pris << e->FichierMessageEvenement;
    return NouveauFichierTexte(moments::momentLocal(m_horloge.maintenant()), pris);
}

bool TPlanificateur::AcquitterRappel() {
    if (m_rappels.empty())
        return false;
    TEnregistrementEvenement* e = m_rappels.front().get();
    // The head of the queue goes back into the events list and moves on as any due event would:
    // deleted or given its next date.
    m_evenements.push_back(retirer(m_rappels, e));
    AvancerEvenement(e);
    return true;
}

bool TPlanificateur::ConserverRappel() {
    if (m_rappels.empty())
        return false;
    TEnregistrementEvenement* e = m_rappels.front().get();
    // Kept: it goes back with the shown flag set, so CalculerIntervalle skips it until it is
    // edited or moved on.
    e->RappelAffiche = true;
    m_evenements.push_back(retirer(m_rappels, e));
    SauverEvenements();
    return true;
}

void TPlanificateur::FermetureFenetre() {
    // Once the program is ending, nothing is re-armed and no notification is shown.
    if (m_enFermeture)
        return;
    ArmerTimer();
    m_actions.AlerteSuivante();
}

void TPlanificateur::ArreterPlanificateur() {
    // Set first, so the FermetureFenetre that the window's close triggers does nothing.
    m_enFermeture = true;
    DesactiverTimer();
    if (!m_rappels.empty()) {
        // Waiting reminders go back into the list so that they are saved with the events.
        for (auto& e : m_rappels)
            m_evenements.push_back(std::move(e));
        m_rappels.clear();
        SauverEvenements();
    }
    m_prochain = nullptr;
    m_evenements.clear();
}

QString TPlanificateur::ImporterFichier(const QString& chemin) {
    QByteArray octets;
    // The size is checked before reading; QFileInfo gives 0 for a missing file.
    if (QFileInfo(chemin).size() > kTailleMaxRdv)
        return QStringLiteral("Le fichier %1 est trop grand pour être un fichier de rendez-vous.")
            .arg(chemin);
    try {
        octets = lireFichier(chemin);
    } catch (const EEntreeSortie&) {
        octets.clear(); // an unreadable file imports nothing, like an empty one
    }
    const int annee = moments::dateDe(moments::momentLocal(m_horloge.maintenant())).year();
    // Room left in both lists; ImporterRdv stops after that many events.
    const int places = kMaxEvenements - int(m_evenements.size() + m_rappels.size());
    TResultatImport r = ImporterRdv(octets, annee, places);
    for (auto& e : r.evenements)
        m_evenements.push_back(std::move(e));
    TrierParMomentAlerte();
    SauverEvenements();
    return r.erreur;
}

std::unique_ptr<TEnregistrementEvenement> TPlanificateur::retirer(TListeEvenements& liste,
                                                                  TEnregistrementEvenement* e) {
    // Returns null when the record is not in this list, leaving it in place. The caller receives
    // ownership, so dropping the result frees the record.
    const auto it = std::find_if(liste.begin(), liste.end(), [e](const auto& p) { return p.get() == e; });
    if (it == liste.end())
        return nullptr;
    std::unique_ptr<TEnregistrementEvenement> r = std::move(*it);
    liste.erase(it);
    return r;
}
