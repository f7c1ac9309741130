#include "board/http/venue_addresses.h"

#include <QNetworkInterface>

namespace sokuho::board {

QStringList venueAddresses(const QHostAddress& listening) {
    if (listening != QHostAddress::AnyIPv4 && listening != QHostAddress::Any) {
        const bool reachable =
            listening.protocol() == QAbstractSocket::IPv4Protocol && !listening.isLoopback();
        return reachable ? QStringList{listening.toString()} : QStringList{};
    }
    QStringList addresses;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces()) {
        const auto flags = face.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : face.addressEntries()) {
            const QHostAddress& address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                addresses << address.toString();
        }
    }
    return addresses;
}

}  // namespace sokuho::board
