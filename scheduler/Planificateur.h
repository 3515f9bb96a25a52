// The scheduler without its window: the two lists, the due-time timer and its tick, moving events
// on, the reminder queue, the import and the final stop. The events window owns one, edits the
// records through it and plugs in the actions that need the desktop (IActionsEvenement).
#pragma once

#include "scheduler/Echeances.h"
#include "scheduler/Evenements.h"

#include <QObject>
#include <QTimer>
#include <memory>

// What a due event asks of the program; the window supplies the real one, tests a recording one.
class IActionsEvenement {
public:
    virtual ~IActionsEvenement() = default;
    // Type 0: the record has just joined the end of the reminder queue (ListeRappels): show the
    // queue's head (AfficherRappel) and raise the reminder notification (AjouterAlerte(2)).
    virtual void LancerTraitementRendezVous(const TEnregistrementEvenement& e) = 0;
    // Type 1: open FichierEvenement with ParametreEvenement (logging a missing file).
    virtual void LancerTraitementLancerTache(const TEnregistrementEvenement& e) = 0;
    // Type 2: send the mail (PreparerCourrier gives its parts).
    virtual void LancerTraitementCourrier(const TEnregistrementEvenement& e) = 0;
    // Type 3, after the event has moved on and been saved: log off or shut down by the kind
    // (0 ShutDown, 1 LogOff, 2 PowerOff, 3 Reboot, 4 forced), or log "Type d'extinction incorrecte".
    virtual void LancerTraitementEteindreMachine(quint8 typeExtinction) = 0;
    // A type outside 0–3: the error box.
    virtual void TypeInconnu(const TEnregistrementEvenement& e) = 0;
    // The close handling's second step: the next waiting notification (AlerteSuivante).
    virtual void AlerteSuivante() = 0;
    // An error the timer's tick could not handle (a store that cannot be written): the general
    // error report.
    virtual void Erreur(const QString& message) = 0;
};

// A mail event's parts as they are sent: subject and text cut to 255 characters.
struct TCourrier {
    QString destinataire;
    QString sujet;
    QString texte;
};
TCourrier PreparerCourrier(const TEnregistrementEvenement& e,
                           const QString& dossier = DossierTextesEvenements());

class TPlanificateur final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TPlanificateur)
public:
    TPlanificateur(IHorloge& horloge, IActionsEvenement& actions, IStockageEvenements& stockage,
                   QObject* parent = nullptr);
    ~TPlanificateur() override;

    TListeEvenements& ListeEvenements() { return m_evenements; }
    TListeEvenements& ListeRappels() { return m_rappels; }
    TEnregistrementEvenement* ProchainEvenement() const { return m_prochain; }
    bool AttenteLongue() const { return m_attenteLongue; }
    bool EnFermeture() const { return m_enFermeture; }

    // Loads the stored events (returns the count of items that did not convert) / stores them.
    int ChargerEvenements();
    void SauverEvenements();
    void TrierParMomentAlerte();

    // The due-time timer: arming sets the interval to CalculerIntervalle() and enables the timer
    // when it is not 0. The timer runs while it is enabled with an interval other than 0.
    void ArmerTimer();
    void DesactiverTimer();
    // End of start-up: enabled when its interval is not 0.
    void ActiverTimer();
    bool TimerArme() const { return m_timerActif && m_intervalle != 0; }
    int IntervalleTimer() const { return m_intervalle; }

    int CalculerIntervalle();
    void Timer_ProchaineEcheanceTimer();
    void AvancerEvenement(TEnregistrementEvenement* e);
    QString TexteProchaineEcheance() const;

    // Editing from the window. Ajouter raises ELimiteEvenements when the lists are full.
    bool PeutAjouter(int nombre = 1) const;
    TEnregistrementEvenement* AjouterEvenement(std::unique_ptr<TEnregistrementEvenement> e);
    // After the window changed a record: it takes part in scheduling again.
    void EvenementModifie(TEnregistrementEvenement* e);
    // Deletes the record and its text file.
    void SupprimerEvenement(TEnregistrementEvenement* e);
    // A new, unique text file path for an event created now.
    QString AttribuerFichierTexte() const;

    // The reminder page's two buttons; false when no reminder waits.
    bool AcquitterRappel();
    bool ConserverRappel();
    // The window's close handling: arm the timer and show the next waiting notification.
    void FermetureFenetre();
    // Program end: reminders back into the list, saved, lists emptied.
    void ArreterPlanificateur();

    // Imports an ".rdv" file: what was read before an error (or the limit) stays, sorted and
    // saved. Returns the French message to show, empty when all went well.
    QString ImporterFichier(const QString& chemin);

private:
    void definirIntervalle(int ms);
    void appliquerTimer();
    void tic();
    std::unique_ptr<TEnregistrementEvenement> retirer(TListeEvenements& liste, TEnregistrementEvenement* e);

    IHorloge& m_horloge;
    IActionsEvenement& m_actions;
    IStockageEvenements& m_stockage;
    TListeEvenements m_evenements;
    TListeEvenements m_rappels;
    TEnregistrementEvenement* m_prochain = nullptr;
    bool m_attenteLongue = false;
    bool m_enFermeture = false;
    QTimer Timer_ProchaineEcheance;
    int m_intervalle = 0;
    bool m_timerActif = false;
};
