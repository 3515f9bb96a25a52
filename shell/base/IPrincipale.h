// What the other windows may ask of the hidden main window besides its posted messages: its
// shared pictures, its notifications, the desktop's "open", and the flags it keeps for them.
// They hand it data; they never reach into its tray menu.
#pragma once

#include <QList>
#include <QPixmap>

class IBureau;
class QObject;
class TNotifications;

class IPrincipale {
public:
    virtual ~IPrincipale() = default;
    // The receiver of the posted messages.
    virtual QObject* cibleMessages() = 0;
    // ImageList_Popup: the 16 x 16 pictures whose indices travel on the network.
    virtual const QList<QPixmap>& personnages() const = 0;
    // Where a window raises a notification (TexteAlerte, IconeExpediteur, AjouterAlerte).
    virtual TNotifications& notifications() = 0;
    virtual IBureau& bureau() = 0;
    virtual void marquerConnectesModifies() = 0;
    virtual bool forumOuvert() const = 0;
    // False once the program has begun to stop.
    virtual bool servicesActifs() const = 0;
};
