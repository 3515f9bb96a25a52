// The messaging window, which lives for the whole run: it owns the presence endpoint and the
// connected-machine table, builds the recipient list and hands the tray menu's people section
// to the main window as data.
#pragma once

#include "messaging/PointUDP.h"
#include "messaging/Presence.h"
#include "shell/base/UFormBavardin.h"

#include <QList>
#include <memory>

class IPrincipale;
class QListWidget;

class TForm_chat final : public TForm_Bavardin, private IHotePresence {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_chat)

public:
    // The program gives the endpoint of port 776; tests give one on the loopback.
    TForm_chat(IPrincipale& principale, std::unique_ptr<TPointUDP> point, QWidget* parent = nullptr);
    ~TForm_chat() override;

    TPresence& presence() { return *m_presence; }
    const TPresence& presence() const { return *m_presence; }
    TPointUDP& pointUDP() { return *m_udp; }

    void DiffuserOrdre(const QString& ordre) { m_presence->DiffuserOrdre(ordre); }
    // Sorts the table, fills the recipient list and hands the people section to the main window.
    void ConstruireMenuConnectes();
    void RetirerMenuConnectes();
    void FermerMessagerie(bool conserver);
    bool fermetureEnCours() const { return m_fermeture; }
    // A machine of the people section was clicked: the composer opens addressed to it.
    void AdresserA(int indexMachine);

    QListWidget* ListView_ListeNom() const { return m_listeNom; }

signals:
    // The people section of the tray menu, in menu order, and its removal.
    void menuConnectes(const QList<EntreeConnecte>& entrees);
    void menuConnectesRetire();
    void machineChoisie(int indexMachine);

private:
    void laisserPasserEvenements() override;
    bool servicesActifs() const override;
    void viderCachesMessages() override;
    void ordreMiseAJour() override;
    void ordreQuitter() override;
    bool forumOuvert() const override;
    void versForum(const ChampsDatagramme& champs) override;
    void connectesModifies() override;
    void construireMenuConnectes() override { ConstruireMenuConnectes(); }
    void retirerMenuConnectes() override { RetirerMenuConnectes(); }
    void attendre(int millisecondes) override;

    void arreterPointUDP();

    IPrincipale& m_principale;
    std::unique_ptr<TPointUDP> m_udp;
    std::unique_ptr<TPresence> m_presence;
    QListWidget* m_listeNom = nullptr;
    bool m_fermeture = false;
};
