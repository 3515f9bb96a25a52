// Stand-ins for what the scheduler asks of the program around it: a clock that stands still,
// actions that do nothing, and a store that holds nothing.
#pragma once

#include "scheduler/Echeances.h"
#include "scheduler/Evenements.h"
#include "scheduler/Planificateur.h"

class HorlogeFixe final : public IHorloge {
public:
    explicit HorlogeFixe(qint64 depart = 0) : instant(depart) {}
    qint64 instant;
    qint64 maintenant() const override { return instant; }
};

class SansActions final : public IActionsEvenement {
public:
    void LancerTraitementRendezVous(const TEnregistrementEvenement&) override {}
    void LancerTraitementLancerTache(const TEnregistrementEvenement&) override {}
    void LancerTraitementCourrier(const TEnregistrementEvenement&) override {}
    void LancerTraitementEteindreMachine(quint8) override {}
    void TypeInconnu(const TEnregistrementEvenement&) override {}
    void AlerteSuivante() override {}
    void Erreur(const QString&) override {}
};

class SansStockage final : public IStockageEvenements {
public:
    int charger(TListeEvenements& liste) override {
        liste.clear();
        return 0;
    }
    void sauver(const TListeEvenements&, const TListeEvenements&) override {}
};
