#pragma once
// The PC's own addresses that the venue's network may reach the board on, for the console's
// list of pages to open (board/console_greeting.h formats and sifts them).

#include <QHostAddress>
#include <QStringList>

namespace sokuho::board {

// Listening on every address (0.0.0.0, or Qt's dual-stack any): the IPv4 addresses of every
// interface that is up and not a loopback one, as text. Listening on one address: that one.
// Listening on an IPv6-only or loopback address: none a phone would type.
QStringList venueAddresses(const QHostAddress& listening);

// The page's address for the spectators' poster: the first --public-name (https with TLS), else
// the first venue address the board listens on (`venue`, as venueAddresses gives them), else
// the listening address itself (a board serving its own PC only).
QString posterAddress(const QStringList& publicNames, const QStringList& venue,
                      const QHostAddress& listening, quint16 port, bool tls);

}  // namespace sokuho::board
