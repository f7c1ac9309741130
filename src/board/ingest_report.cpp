/*
 * Turns a raw request into a Report in two stages. protocolFault checks only the form: the query's
 * escapes and, for a message, the multipart body. interpret then picks a reader by the script's
 * name, and that reader checks the meaning. Both use the same decoders, so a message body that
 * passes the first stage parses again in the second. Failures come back as reports of kind
 * NotUnderstood with a reason; no state is kept between calls.
 */
#include "board/ingest_report.h"

#include <variant>

#include "board/multipart_reader.h"
#include "board/query_decoder.h"
#include "platform/cp932_text.h"
#include "protocol/report_wire.h"

namespace sokuho::board {

namespace {

// The report is a fresh one, so a race or bib read before the failure is not carried along.
Report notUnderstood(std::string reason) {
    Report r;
    r.kind = Report::Kind::NotUnderstood;
    r.reason = std::move(reason);
    return r;
}

// The run of a status value's "-1" / "-2" ending, or 0.
int runOfSuffix(std::string_view status, std::string_view prefix) {
    // The status must be the prefix plus exactly one character, so an ending such as "12" gives 0,
    // as does any digit but 1 and 2.
    if (status.size() != prefix.size() + 1 || status.substr(0, prefix.size()) != prefix) return 0;
    const char c = status.back();
    return c == '1' ? 1 : c == '2' ? 2 : 0;
}

// The text for a reason: CP932 shown as UTF-8, cut short so the feed stays small.
std::string shown(std::string_view cp932) {
    // The cut is at 40 bytes before conversion, which is 20 characters of double-byte text.
    const QString text = text::toUnicode(cp932.substr(0, 40));
    return text.toStdString();
}

// Checks race code, status, run and bib in that order, and the first that fails gives the reason.
// The run comes from the run parameter only for a next starter; the other statuses carry it in
// their own value.
Report statusReport(const Query& query) {
    const auto tcode = queryValue(query, wire::kRaceCodeKey);
    if (!tcode || text::trim(*tcode).empty()) return notUnderstood("no tcode");
    const auto status = queryValue(query, wire::kStatusKey);
    if (!status || status->empty()) return notUnderstood("no status");
    const std::string bib = text::trim(queryValue(query, wire::kBibKey).value_or(""));

    Report r;
    r.race = text::toUnicode(text::trim(*tcode));
    r.bib = text::toUnicode(bib);
    const std::string runParam = queryValue(query, wire::kRunKey).value_or("");

    if (*status == wire::kNextStarter) {
        r.kind = Report::Kind::NextStarter;
        r.run = runParam == "1" ? 1 : runParam == "2" ? 2 : 0;
        if (r.run == 0) return notUnderstood("no run 1 or 2 for NEXTSTN");
    } else if (*status == wire::kFirstRunFinish || *status == wire::kSecondRunFinish) {
        r.kind = Report::Kind::Bib;
        r.status = BibStatus::Finished;
        // The finish status alone decides the run. All three times are kept as sent, whichever run
        // it is, for runTime to choose from.
        r.run = *status == wire::kFirstRunFinish ? 1 : 2;
        r.times.st1 = queryValue(query, wire::kFirstRunTimeKey).value_or("");
        r.times.st2 = queryValue(query, wire::kSecondRunTimeKey).value_or("");
        r.times.ttime = queryValue(query, wire::kTotalTimeKey).value_or("");
    } else {
        static const struct {
            std::string_view prefix;
            BibStatus status;
        } kinds[] = {{wire::kOnCourse, BibStatus::Started},
                     {wire::kDidNotStart, BibStatus::DidNotStart},
                     {wire::kDidNotFinish, BibStatus::DidNotFinish},
                     {wire::kDisqualified, BibStatus::Disqualified}};
        for (const auto& k : kinds) {
            // A run of 0 means that this prefix does not fit, so the value serves as the test too.
            if (const int run = runOfSuffix(*status, k.prefix)) {
                r.kind = Report::Kind::Bib;
                r.status = k.status;
                r.run = run;
            }
        }
        // The kind is still the default NotUnderstood when no prefix fitted.
        if (r.kind != Report::Kind::Bib) return notUnderstood("unknown status " + shown(*status));
    }
    if (bib.empty()) return notUnderstood("no bib");

    if (r.status == BibStatus::Finished && r.kind == Report::Kind::Bib) {
        // An unreadable time leaves the kind at Bib, so the finish itself still counts and only
        // the reason tells of the trouble.
        if (const RunTime time = runTime(r.times, r.run); !time.ms)
            r.reason = "unreadable time '" + shown(time.text) + "'";
    }
    return r;
}

Report designationReport(const Query& query) {
    const auto tcode = queryValue(query, wire::kRaceCodeKey);
    if (!tcode || text::trim(*tcode).empty()) return notUnderstood("no tcode");
    const std::string run = queryValue(query, wire::kRunKey).value_or("");
    // A missing run arrives here as the empty text and is reported as run ''.
    if (run != "1" && run != "2") return notUnderstood("run '" + shown(run) + "' is not 1 or 2");
    Report r;
    r.kind = Report::Kind::Designation;
    r.race = text::toUnicode(text::trim(*tcode));
    r.run = run == "1" ? 1 : 2;
    return r;
}

// The first part with the expected name wins, and other parts are skipped. An empty line still
// makes a Message report.
Report messageReport(std::string_view contentType, std::string_view body) {
    const auto boundary = formBoundary(contentType);
    if (const auto* e = std::get_if<MultipartError>(&boundary)) return notUnderstood(e->reason);
    const auto parts = readMultipart(body, std::get<std::string>(boundary));
    if (const auto* e = std::get_if<MultipartError>(&parts)) return notUnderstood(e->reason);
    for (const auto& part : std::get<std::vector<FormPart>>(parts)) {
        if (part.name != wire::kMessagePart) continue;
        std::string_view line = part.data;
        // The file holds one line ended by CR LF; the ending is no part of the message.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        Report r;
        r.kind = Report::Kind::Message;
        r.message = text::toUnicode(line);
        return r;
    }
    return notUnderstood("no part named fl");
}

}  // namespace

// Compares with scriptName, so the names are spelled in one place. The match is exact, case
// included. A new Script needs an entry in this list as well as in the switch below.
std::optional<Script> scriptNamed(std::string_view name) {
    for (const Script script : {Script::Status, Script::Designation, Script::Message})
        if (name == scriptName(script)) return script;
    return std::nullopt;
}

const char* scriptName(Script script) {
    // Each name views a literal, so its bytes end with the literal's NUL.
    switch (script) {
        case Script::Status:
            return wire::kStatusScript.data();
        case Script::Designation:
            return wire::kDesignationScript.data();
        case Script::Message:
            return wire::kMessageScript.data();
    }
    return "";
}

// Cuts at the first "?" only: "/a?x=1?y" gives "x=1?y". The result is a view into target, which
// must outlive it.
std::string_view targetQuery(std::string_view target) {
    const auto q = target.find('?');
    return q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
}

// The query is checked for every script, the body only for a message. A well-formed body without
// the message part is no fault here; messageReport deals with it later.
std::string protocolFault(Script script, std::string_view target, std::string_view contentType,
                          std::string_view body) {
    if (!decodeQuery(targetQuery(target))) return "broken percent escape in the query";
    if (script != Script::Message) return {};
    const auto boundary = formBoundary(contentType);
    if (const auto* e = std::get_if<MultipartError>(&boundary)) return e->reason;
    const auto parts = readMultipart(body, std::get<std::string>(boundary));
    if (const auto* e = std::get_if<MultipartError>(&parts)) return e->reason;
    return {};
}

// Uses only the script, target, content type and body, so the sender and the time of arrival do
// not change the reading.
Report interpret(const StoredRequest& request) {
    const auto script = scriptNamed(request.script);
    if (!script) return notUnderstood("unknown script");
    const auto query = decodeQuery(targetQuery(request.target));
    if (!query) return notUnderstood("broken percent escape in the query");
    switch (*script) {
        case Script::Status:
            return statusReport(*query);
        case Script::Designation:
            return designationReport(*query);
        case Script::Message:
            return messageReport(request.contentType, request.body);
    }
    return notUnderstood("unknown script");
}

}  // namespace sokuho::board
