#include "quit_tool/UPrincipale.h"

#include "core/Cp1252.h"
#include "shell/base/UUtils.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace {
constexpr quint16 portPresence = 776;
}

QByteArray DatagrammeQuitter(const QString& nomOrdinateur) {
    // The same single-byte text as every datagram of Bavardin.
    return QByteArrayLiteral("QUITTER,") + cp1252::encode(nomOrdinateur) + QByteArrayLiteral(",CHEF,0");
}

bool DiffuserQuitterLocal() {
    const QByteArray datagramme = DatagrammeQuitter(NomOrdinateur());
    QUdpSocket socket;
    // Any local port; Qt enables SO_BROADCAST on every UDP socket it creates.
    if (!socket.bind(QHostAddress::AnyIPv4, 0))
        return false;
    const qint64 ecrits = socket.writeDatagram(datagramme, QHostAddress::Broadcast, portPresence);
    socket.close();
    return ecrits == datagramme.size();
}
