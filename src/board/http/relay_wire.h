#pragma once
// What a relay puts on the wire, and what the public board reads from it: each stored request
// as the same request under the public board's base URL (the uploader's scripts with their
// query and body as received; the operator's requests as a PUT of their stored form under the
// base URL's api/races/), with three headers of the relay's own:
//   Sokuho-Relay: ORIGIN SEQ PREVIOUS   the venue store's origin id, the request's id there and
//                                       the id of the request before it (0 for the first)
//   Sokuho-Relay-Received: ISO time     when the venue board received it (UTC, milliseconds)
//   Sokuho-Relay-Kind: KIND             an operator request's kind ("title", "run-phase", ...)
// The public board takes each (ORIGIN, SEQ) once and keeps the venue's receipt time, so both
// boards fold the same requests at the same times into the same standings.

#include <QByteArray>
#include <QUrl>
#include <optional>
#include <variant>

#include "board/board_store.h"
#include "board/http/http_request.h"
#include "board/ingest_report.h"

namespace sokuho::board {

inline constexpr const char* kRelayHeader = "Sokuho-Relay";
inline constexpr const char* kRelayReceivedHeader = "Sokuho-Relay-Received";
inline constexpr const char* kRelayKindHeader = "Sokuho-Relay-Kind";

struct Relayed {
    RelayMark mark;
    long long receivedMs = 0;
    std::string kind;  // an operator request's; empty for the uploader's
};

// The relay's marks on a request: nothing when it carries no Sokuho-Relay header, the text of
// a 400 when its marks cannot be read.
std::variant<std::monostate, Relayed, QByteArray> readRelayed(const HttpRequest& request);

// The request line, headers and body that forward `request` (the one before it in the store
// being `previous`) to the public board at `base` (its uploader base URL with the secret:
// "https://host/zefa/TOKEN/"), marked with `origin`.
QByteArray forwardedRequest(const StoredRequest& request, long long previous, const QUrl& base,
                            const QString& origin);

}  // namespace sokuho::board
