#pragma once
// What one request to an ingest script says, read from its raw form. The board keeps every
// request raw and reads it again at each start, so this reading is the one place that decides
// what a request means; a reading it cannot finish still yields a report, marked with why.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "board/run_times.h"

namespace sokuho::board {

enum class Script { Status, Designation, Message };

// "pravelon.php", "settaikai.php", "KivratTextMSG.php"; nothing for any other name.
std::optional<Script> scriptNamed(std::string_view name);
const char* scriptName(Script script);

// A request as the store keeps it.
struct StoredRequest {
    long long id = 0;          // arrival order, from 1
    long long receivedMs = 0;  // UTC, milliseconds since the epoch
    std::string peer;          // the sender's address as text
    std::string script;        // one of the script names
    std::string target;        // path and query as received, percent-encoded
    std::string contentType;   // the POST's Content-Type; empty for a GET
    std::string body;          // the POST's body; empty for a GET
};

enum class BibStatus { Started, Finished, DidNotStart, DidNotFinish, Disqualified };

struct Report {
    enum class Kind { NextStarter, Bib, Designation, Message, NotUnderstood };
    Kind kind = Kind::NotUnderstood;
    // Why the board did not understand it (wholly): "no tcode", "unknown status XYZ", ...
    // A finish whose time cannot be read is still a Bib report, with a reason.
    std::string reason;
    QString race;
    int run = 0;
    QString bib;
    BibStatus status = BibStatus::Started;
    FinishTimes times;  // a finish's, as sent
    QString message;
};

// The query part of a target (after its first "?"); empty when it has none.
std::string_view targetQuery(std::string_view target);

// Why a request is not even a request of the uploader's protocol (answered 400 and not kept),
// or the empty text when it may be kept: a query with a broken escape, a message that is not a
// readable multipart/form-data body.
std::string protocolFault(Script script, std::string_view target, std::string_view contentType,
                          std::string_view body);

Report interpret(const StoredRequest& request);

}  // namespace sokuho::board
