#include "shell/ZoneNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>

namespace {
// A connection of our own, made with the environment of the moment it is asked for.
const QString kConnexion = QStringLiteral("bavardin-zone-notification");

// The session bus of this logon, read now: libdbus keeps the first address it saw for good.
QString adresseSession() {
    QString adresse = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (adresse.isEmpty() && !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        adresse = QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
    return adresse;
}

} // namespace

TZoneNotification::TZoneNotification(QObject* parent) : QObject(parent) {}

TZoneNotification::~TZoneNotification() {
    QDBusConnection::disconnectFromBus(kConnexion);
}

void TZoneNotification::interroger() {
    const QString adresse = adresseSession();
    if (adresse.isEmpty()) {
        conclure(false);
        return;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(adresse, kConnexion);
    if (!bus.isConnected()) {
        conclure(false);
        return;
    }
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QStringLiteral("org.kde.StatusNotifierWatcher")
             << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* attente = new QDBusPendingCallWatcher(bus.asyncCall(question, 5000), this);
    connect(attente, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> r = *w;
        w->deleteLater();
        conclure(!r.isError() && r.value().variant().toBool());
    });
}

void TZoneNotification::conclure(bool sansDoubleClic) {
    m_sansDoubleClic = sansDoubleClic;
    m_repondu = true;
    QDBusConnection::disconnectFromBus(kConnexion);
    emit reponse();
}
