// rdv_probe: reads scheduling cases on standard input, one per line, and prints what the
// scheduler makes of each (see the probe's contract). The clock stands still at the case's
// instant, actions are only counted and nothing is stored.
#include "core/ULangageDefaut.h"
#include "scheduler/Echeances.h"
#include "scheduler/Moments.h"
#include "scheduler/Planificateur.h"
#include "tests/support/DoubluresPlanificateur.h"

#include <QCoreApplication>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

namespace {

class ActionsComptees final : public IActionsEvenement {
public:
    int actions = 0;
    void LancerTraitementRendezVous(const TEnregistrementEvenement&) override { ++actions; }
    void LancerTraitementLancerTache(const TEnregistrementEvenement&) override { ++actions; }
    void LancerTraitementCourrier(const TEnregistrementEvenement&) override { ++actions; }
    void LancerTraitementEteindreMachine(quint8) override { ++actions; }
    void TypeInconnu(const TEnregistrementEvenement&) override { ++actions; }
    void AlerteSuivante() override {}
    void Erreur(const QString&) override {}
};

template <typename T> bool entier(const std::string& s, T& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool duree(const std::string& s, TDureeAutre& d) {
    quint16 v[4];
    size_t debut = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t fin = i < 3 ? s.find(',', debut) : s.size();
        if (fin == std::string::npos || !entier(s.substr(debut, fin - debut), v[i]))
            return false;
        debut = fin + 1;
    }
    d.Mois = v[0];
    d.Jours = v[1];
    d.Heures = v[2];
    d.Minutes = v[3];
    return true;
}

bool lireCas(const std::string& ligne, qint64& instant, TEnregistrementEvenement& e, std::string& erreur) {
    std::map<std::string, std::string> champs;
    size_t debut = 0;
    while (debut < ligne.size()) {
        size_t fin = ligne.find(' ', debut);
        if (fin == std::string::npos)
            fin = ligne.size();
        const std::string mot = ligne.substr(debut, fin - debut);
        const size_t egal = mot.find('=');
        if (egal != std::string::npos)
            champs[mot.substr(0, egal)] = mot.substr(egal + 1);
        debut = fin + 1;
    }
    auto champ = [&](const char* nom) -> const std::string* {
        const auto it = champs.find(nom);
        if (it == champs.end()) {
            erreur = std::string("champ manquant ") + nom;
            return nullptr;
        }
        return &it->second;
    };
    auto booleen = [&](const char* nom, bool& b) {
        const std::string* s = champ(nom);
        int v = 0;
        if (!s || !entier(*s, v) || (v != 0 && v != 1)) {
            if (erreur.empty())
                erreur = std::string("valeur incorrecte ") + nom;
            return false;
        }
        b = v == 1;
        return true;
    };
    auto octet = [&](const char* nom, quint8& o) {
        const std::string* s = champ(nom);
        if (!s || !entier(*s, o)) {
            if (erreur.empty())
                erreur = std::string("valeur incorrecte ") + nom;
            return false;
        }
        return true;
    };
    const std::string* s = champ("Maintenant");
    // Between the years 1 and 9999, as every moment of a case.
    constexpr qint64 kLimite = 253402300800000;
    if (!s || !entier(*s, instant) || instant < -kLimite || instant > kLimite)
        return erreur.empty() ? (erreur = "valeur incorrecte Maintenant", false) : false;
    s = champ("DateEvenement");
    if (!s)
        return false;
    const auto r = std::from_chars(s->data(), s->data() + s->size(), e.DateEvenement);
    if (r.ec != std::errc() || r.ptr != s->data() + s->size() || !moments::valide(e.DateEvenement))
        return erreur = "valeur incorrecte DateEvenement", false;
    if (!booleen("Actif", e.Actif) || !octet("Prevenir", e.Prevenir) || !octet("Frequence", e.Frequence) ||
        !booleen("MajAPartirDuJourCourant", e.MajAPartirDuJourCourant) ||
        !booleen("MajAPartirDeHeureCourante", e.MajAPartirDeHeureCourante) ||
        !booleen("SupprimeApresEmploi", e.SupprimeApresEmploi))
        return false;
    for (auto [nom, d] :
         {std::pair{"PrevenirAutre", &e.PrevenirAutre}, {"FrequenceAutre", &e.FrequenceAutre}}) {
        s = champ(nom);
        if (!s || !duree(*s, *d))
            return erreur.empty() ? (erreur = std::string("valeur incorrecte ") + nom, false) : false;
    }
    s = champ("JoursAExclure");
    if (!s || !entier(*s, e.JoursAExclure))
        return erreur.empty() ? (erreur = "valeur incorrecte JoursAExclure", false) : false;
    e.Nom = QStringLiteral("Sonde");
    e.TypeEvenement = 1;
    e.RappelAffiche = false;
    e.FichierEvenement = QStringLiteral("Aucun");
    return true;
}

QString moment(double t) {
    return moments::texteIso(t) + u'/' + moments::texteJours(t);
}

QString etat(TPlanificateur& p) {
    TListeEvenements& l = p.ListeEvenements().empty() ? p.ListeRappels() : p.ListeEvenements();
    if (l.empty())
        return QStringLiteral("supprime");
    const TEnregistrementEvenement& e = *l.front();
    return QStringLiteral("DateEvenement=%1 Actif=%2 MomentAlerte=%3")
        .arg(moment(e.DateEvenement))
        .arg(int(e.Actif))
        .arg(moment(MomentAlerte(e)));
}

// A scheduler holding only a copy of the record, with a fresh state.
struct Essai {
    HorlogeFixe horloge;
    ActionsComptees actions;
    SansStockage stockage;
    TPlanificateur planificateur{horloge, actions, stockage};
    Essai(qint64 instant, const TEnregistrementEvenement& e) : horloge(instant) {
        planificateur.ListeEvenements().push_back(std::make_unique<TEnregistrementEvenement>(e));
    }
    TEnregistrementEvenement* record() { return planificateur.ListeEvenements().front().get(); }
};

QString repondre(qint64 instant, const TEnregistrementEvenement& e) {
    QString sortie;
    {
        Essai essai(instant, e);
        const double alerte = MomentAlerte(e);
        const int intervalle = essai.planificateur.CalculerIntervalle();
        sortie +=
            QStringLiteral("DelaiRappel=%1 MomentAlerte=%2 JourExclu=%3 Intervalle=%4 AttenteLongue=%5 | ")
                .arg(DelaiRappel(e))
                .arg(moment(alerte))
                .arg(int(JourExclu(e.JoursAExclure, alerte)))
                .arg(intervalle)
                .arg(int(essai.planificateur.AttenteLongue()));
        const QString texte = essai.planificateur.TexteProchaineEcheance();
        {
            Essai avance(instant, e);
            avance.planificateur.AvancerEvenement(avance.record());
            sortie += etat(avance.planificateur) + QStringLiteral(" | ");
        }
        {
            Essai rattrapage(instant, e);
            TPlanificateur& p = rattrapage.planificateur;
            p.ArmerTimer();
            int passes = 0;
            while (p.TimerArme() && p.IntervalleTimer() < 60000 && passes < 1000) {
                p.Timer_ProchaineEcheanceTimer();
                ++passes;
            }
            const int actions = rattrapage.actions.actions;
            sortie += QStringLiteral("Actions=%1 Sauts=%2 ").arg(actions).arg(passes - actions) + etat(p) +
                      QStringLiteral(" | ");
        }
        sortie += texte;
    }
    return sortie;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EnregistrerTextesDefaut();
    std::ios::sync_with_stdio(false);
    std::string ligne;
    std::string sortie;
    while (std::getline(std::cin, ligne)) {
        if (!ligne.empty() && ligne.back() == '\r')
            ligne.pop_back();
        qint64 instant = 0;
        TEnregistrementEvenement e;
        std::string erreur;
        if (lireCas(ligne, instant, e, erreur))
            sortie = repondre(instant, e).toStdString();
        else
            sortie = "erreur " + erreur;
        std::cout << sortie << '\n';
    }
    std::cout.flush();
    return 0;
}
