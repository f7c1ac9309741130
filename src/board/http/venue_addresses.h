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

}  // namespace sokuho::board
