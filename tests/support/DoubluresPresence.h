// Stand-ins for what the presence logic asks of the program around it: a host that does
// nothing, one that records every call, and a broadcaster that keeps what would have left.
#pragma once

#include "messaging/Presence.h"

#include <QList>
#include <QStringList>
#include <functional>

// Does nothing; lets events run only when asked to (the benchmark's real endpoint needs it).
class HotePresenceNul : public IHotePresence {
public:
    explicit HotePresenceNul(std::function<void()> evenements = {}) : m_evenements(std::move(evenements)) {}
    void laisserPasserEvenements() override {
        if (m_evenements)
            m_evenements();
    }
    bool servicesActifs() const override { return actifs; }
    void viderCachesMessages() override {}
    void ordreMiseAJour() override {}
    void ordreQuitter() override {}
    bool forumOuvert() const override { return forum; }
    void versForum(const ChampsDatagramme&) override {}
    void connectesModifies() override {}
    void construireMenuConnectes() override {}
    void retirerMenuConnectes() override {}
    void attendre(int) override {}

    bool forum = false;
    bool actifs = true;

private:
    std::function<void()> m_evenements;
};

// Records what the window and the main window are asked to do.
class HotePresenceEnregistreur final : public HotePresenceNul {
public:
    void laisserPasserEvenements() override {
        if (pendantEvenements)
            pendantEvenements();
    }
    void viderCachesMessages() override { appels << "vider"; }
    void ordreMiseAJour() override { appels << "maj"; }
    void ordreQuitter() override { appels << "quitter"; }
    void versForum(const ChampsDatagramme& c) override { lignesForum << c; }
    void connectesModifies() override { ++modifies; }
    void construireMenuConnectes() override { appels << "menu"; }
    void retirerMenuConnectes() override { appels << "retirer"; }
    void attendre(int ms) override { appels << QStringLiteral("attendre %1").arg(ms); }

    QStringList appels;
    QList<ChampsDatagramme> lignesForum;
    int modifies = 0;
    // What happens while a handler lets events run (a stop, for instance).
    std::function<void()> pendantEvenements;
};

// Keeps each datagram instead of sending it.
class DiffuseurEnregistreur final : public IDiffuseur {
public:
    void diffuser(const QByteArray& datagramme) override { envoyes << datagramme; }
    QList<QByteArray> envoyes;
};
