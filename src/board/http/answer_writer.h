#pragma once
// The bytes of every answer the board gives over HTTP, routed or refused before routing: the
// status line, the headers every answer carries (the board's time, which the page sets its
// clocks by; no inline script, nothing from elsewhere, no sniffing, no referrer, no embedding by
// another site), the answer's own, and its body; without
// the body for HEAD (its Content-Length still that of GET), and saying so when the connection
// closes after it.

#include <QByteArray>
#include <QDateTime>

#include "board/http/http_request.h"

namespace sokuho::board {

QByteArray reasonPhrase(Status status);

// A time as HTTP's Date header gives it (IMF-fixdate): "Sun, 06 Nov 1994 08:49:37 GMT".
QByteArray httpDate(const QDateTime& at);

QByteArray writtenAnswer(const Answer& answer, bool head = false, bool closeAfter = false);

}  // namespace sokuho::board
