// The event record, the two lists that hold the records, their stored form in the settings store
// (section "Evenement", parallel numbered lists) and the events' text files.
#pragma once

#include "core/Erreurs.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TContexte;

struct TDureeAutre {
    quint16 Annees = 0;
    quint16 Mois = 0;
    quint16 Jours = 0;
    quint16 Heures = 0;
    quint16 Minutes = 0;
    quint16 Secondes = 0;
    quint16 MilliSecondes = 0;
    bool operator==(const TDureeAutre&) const = default;
};

class TEnregistrementEvenement final {
public:
    QString Nom;
    quint8 TypeEvenement = 0;
    bool Actif = false;
    bool RappelAffiche = false; // not stored
    bool SupprimeApresEmploi = false;
    double DateEvenement = 0;
    quint8 Prevenir = 0;
    TDureeAutre PrevenirAutre;
    bool MajAPartirDuJourCourant = false;
    bool MajAPartirDeHeureCourante = false;
    quint8 Frequence = 0;
    TDureeAutre FrequenceAutre;
    qint32 JoursAExclure = 0;
    QString FichierMessageEvenement = QStringLiteral("Aucun");
    QString FichierEvenement;
    QString ParametreEvenement;
    quint8 TypeExtinction = 255;
    QString CourrierDestinataire;
    QString CourrierSujet;
};

using TListeEvenements = std::vector<std::unique_ptr<TEnregistrementEvenement>>;

// The store reads at most 1001 items of a list: more events would silently vanish at the next
// start, so the lists never hold more.
inline constexpr int kMaxEvenements = 1001;
QString texteLimiteEvenements();

class ELimiteEvenements : public EBavardin {
public:
    ELimiteEvenements() : EBavardin(texteLimiteEvenements()) {}
};

// "%2d%2d%2d%2d" of Mois, Jours, Heures, Minutes; four fields of five when a count exceeds 99.
QString texteDuree(const TDureeAutre& d);
// Eight or twenty characters as written above; anything else reads as all zero.
TDureeAutre lireDuree(const QString& texte);

// The nineteen stored lists of the section "Evenement", in their order.
QStringList ClesEvenement();

// Replaces the list by the stored events, sorted by alarm moment. Items that do not convert take
// their default (an event whose date does not convert is kept, inactive); returns their count.
int ChargerEvenements(TContexte& ctx, TListeEvenements& liste);
// Stores the scheduled events, then those waiting in the reminder queue, so that a reminder the
// user has not answered yet survives a crash. Raises ELimiteEvenements beyond kMaxEvenements.
void SauverEvenements(TContexte& ctx, const TListeEvenements& evenements, const TListeEvenements& rappels);

// Where the scheduler keeps its events; the real one is the settings store.
class IStockageEvenements {
public:
    virtual ~IStockageEvenements() = default;
    virtual int charger(TListeEvenements& liste) = 0;
    virtual void sauver(const TListeEvenements& evenements, const TListeEvenements& rappels) = 0;
};

class TStockageContexte final : public IStockageEvenements {
public:
    explicit TStockageContexte(TContexte& ctx) : m_ctx(ctx) {}
    int charger(TListeEvenements& liste) override { return ChargerEvenements(m_ctx, liste); }
    void sauver(const TListeEvenements& evenements, const TListeEvenements& rappels) override {
        SauverEvenements(m_ctx, evenements, rappels);
    }

private:
    TContexte& m_ctx;
};

// <program folder>/<user>/Messages, without a final "/".
QString DossierTextesEvenements();
// True only for an absolute path whose file lies inside the folder (after resolving "." and
// ".."): "Aucun", relative names and paths of other folders are never read, written or deleted.
bool CheminTexteSur(const QString& chemin, const QString& dossier = DossierTextesEvenements());
// The lines of the event's text file (Windows-1252); a missing or foreign file gives none.
QStringList LireTexteEvenement(const TEnregistrementEvenement& e,
                               const QString& dossier = DossierTextesEvenements());
// Writes the lines with CR LF after each; raises EEntreeSortie for a path outside the folder.
void EcrireTexteEvenement(const TEnregistrementEvenement& e, const QStringList& lignes,
                          const QString& dossier = DossierTextesEvenements());
// Deletes the file when it is one of the folder's; true when it is gone.
bool SupprimerTexteEvenement(const TEnregistrementEvenement& e,
                             const QString& dossier = DossierTextesEvenements());
// The path of a new text file named after the moment, made unique against the files of the folder
// and the paths already given to records (two events created in the same millisecond).
QString NouveauFichierTexte(double moment, const QStringList& pris,
                            const QString& dossier = DossierTextesEvenements());
