// The hidden main window as the other windows see it: real notifications on recording fakes,
// a recording desktop, and the posted messages counted.
#pragma once

#include "core/o_Fonctions.h"
#include "shell/base/IPrincipale.h"
#include "shell/base/UUtils.h"
#include "tests/support/DoubluresNotifications.h"

#include <QEvent>
#include <QObject>
#include <QSystemTrayIcon>

class PrincipaleEssai final : public QObject, public IPrincipale {
public:
    PrincipaleEssai()
        : alertes(&tray, images(), proprietaire, std::make_unique<FakeLecteurSon>(),
                  std::make_unique<FakeBureau>(),
                  TNotifications::Dossiers{DossierProgramme(), DossiersRessources(), DossierTemporaire()}),
          m_images(images()) {}

    // 108 pictures, picture i of red level i, so that a test can tell which one a widget shows.
    static QList<QPixmap> images() {
        QList<QPixmap> l;
        for (int i = 0; i < 108; ++i) {
            QPixmap px(16, 16);
            px.fill(QColor::fromRgb(i, 0, 0));
            l << px;
        }
        return l;
    }

    QObject* cibleMessages() override { return this; }
    const QList<QPixmap>& personnages() const override { return m_images; }
    TNotifications& notifications() override { return alertes; }
    IBureau& bureau() override { return bureauEssai; }
    void marquerConnectesModifies() override { modifies = true; }
    bool forumOuvert() const override { return false; }
    bool servicesActifs() const override { return actifs; }

    bool event(QEvent* e) override {
        if (e->type() >= QEvent::User) {
            postes << int(e->type());
            return true;
        }
        return QObject::event(e);
    }

    QSystemTrayIcon tray;
    FakeProprietaire proprietaire;
    FakeBureau bureauEssai;
    TNotifications alertes;
    bool modifies = false;
    bool actifs = true;
    QList<int> postes; // the posted messages received, by type

private:
    QList<QPixmap> m_images;
};
