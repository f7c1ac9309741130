/*
 * Works out the addresses under which other devices can open the board. venueAddresses lists IPv4
 * addresses, and posterAddress chooses one page address from such a list, the public names and the
 * listening address.
 */
#include "board/http/venue_addresses.h"

#include <QNetworkInterface>

#include "board/console_greeting.h"
#include "board/http/board_options.h"

namespace sokuho::board {

QStringList venueAddresses(const QHostAddress& listening) {
    // Only the two wildcards need the interfaces searched. A specific address stands for itself,
    // or gives an empty list when it is loopback or IPv6.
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

QString posterAddress(const QStringList& publicNames, const QStringList& venue,
                      const QHostAddress& listening, quint16 port, bool tls) {
    // A public name comes first, then the first phone address; the listening address is the
    // fallback when both lists are empty.
    if (!publicNames.isEmpty()) return pageAddress(publicNames.first(), port, tls);
    const QStringList phones = phonePageAddresses(venue, port, tls);
    if (!phones.isEmpty()) return phones.first();
    return pageAddress(hostName(listening), port, tls);
}

}  // namespace sokuho::board
