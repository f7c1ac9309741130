/*
 * Builds the uploader's URLs by joining pieces of text. Reports and the race designation go
 * through one helper, which sets the base, the script and the query pairs one after the other in
 * the order given. The report URLs with a send stamp are the finished log line with the stamp
 * appended, so the line and the URL that is sent cannot drift apart. The direct send has no script
 * or pairs of its own and only extends the text it is given.
 */
#include "reports/report_urls.h"

#include <cstdio>
#include <stdexcept>

namespace sokuho {

namespace {

// The sizes are added up first so that the text is allocated once.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (auto p : pieces) size += p.size();
    std::string out;
    out.reserve(size);
    for (auto p : pieces) out += p;
    return out;
}

// Views only: the texts behind a pair must live until scriptUrl has returned. A temporary such as
// bibText(bib), made within the same call expression, does.
struct Pair {
    std::string_view key, value;
};

// targetUrl + script + "?" + the pairs as key=value joined by "&", each value as it is.
std::string scriptUrl(std::string_view targetUrl, std::string_view script,
                      std::initializer_list<Pair> pairs) {
    std::string url = join({targetUrl, script});
    // Only the first pair follows a "?"; the switch to "&" comes after it is written.
    char separator = '?';
    for (const Pair& pair : pairs) {
        url.append(1, separator).append(pair.key).append(1, '=').append(pair.value);
        separator = '&';
    }
    return url;
}

}  // namespace

std::string runText(int runIndex) {
    // Widened before the addition, because adding 1 to the largest int would overflow.
    return std::to_string(static_cast<long long>(runIndex) + 1);
}

std::string bibText(int bib) {
    // "%.3d": at least three digits; a sign comes on top of them ("-005").
    char buf[16];
    // 7 gives "007" and 1234 stays "1234". The longest int, "-2147483648", needs 12 bytes with its
    // terminator, so the buffer holds every value.
    std::snprintf(buf, sizeof buf, "%.3d", bib);
    return buf;
}

std::string finishClockText(std::string_view stamp) {
    return join({stamp, ".0000"});
}

std::string statusValue(ReportKind kind, std::string_view runText) {
    switch (kind) {
        case ReportKind::NextStart:
            return std::string(wire::kNextStarter);
        case ReportKind::DidNotStart:
            return join({wire::kDidNotStart, runText});
        case ReportKind::DidNotFinish:
            return join({wire::kDidNotFinish, runText});
        case ReportKind::Disqualified:
            return join({wire::kDisqualified, runText});
        case ReportKind::OnCourse:
            return join({wire::kOnCourse, runText});
        case ReportKind::FinishTime:
            return std::string(runText == "1" ? wire::kFirstRunFinish : wire::kSecondRunFinish);
    }
    // The switch has no default, so a compiler can warn when a kind is added without a case; a
    // value outside the enum ends up here.
    throw std::invalid_argument("unknown report kind");
}

std::string statusReportLine(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                             int bib, std::string_view runText) {
    // statusValue would accept this kind, but the line built below has no place for the times, so
    // it is refused first.
    if (kind == ReportKind::FinishTime)
        throw std::invalid_argument("the finish time has its own report URL");
    return scriptUrl(targetUrl, wire::kStatusScript,
                     {{wire::kRaceCodeKey, raceCode},
                      {wire::kBibKey, bibText(bib)},
                      {wire::kStatusKey, statusValue(kind, runText)},
                      {wire::kRunKey, runText}});
}

std::string statusReportUrl(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                            int bib, std::string_view runText, std::string_view sendStamp) {
    return withSendStamp(statusReportLine(targetUrl, raceCode, kind, bib, runText), sendStamp);
}

std::string finishReportUrl(std::string_view targetUrl, std::string_view raceCode, int bib,
                            std::string_view runText, std::string_view compactTime,
                            std::string_view longTime, std::string_view finishStamp,
                            std::string_view sendStamp) {
    // The finish stamp goes inside the line, the send stamp after it. Both are plain views, so
    // swapping them would still compile.
    return withSendStamp(
        finishReportLine(targetUrl, raceCode, bib, runText, compactTime, longTime, finishStamp),
        sendStamp);
}

std::string finishReportLine(std::string_view targetUrl, std::string_view raceCode, int bib,
                             std::string_view runText, std::string_view compactTime,
                             std::string_view longTime, std::string_view finishStamp) {
    // Held in named strings because the pairs below keep only views of them, whichever form is
    // built.
    const std::string bibValue = bibText(bib);
    const std::string clock = finishClockText(finishStamp);
    // fl, timeod and altime are the uploader's alone: the board reads none of them.
    if (runText == "1")
        return scriptUrl(targetUrl, wire::kStatusScript,
                         {{wire::kRaceCodeKey, raceCode},
                          {wire::kBibKey, bibValue},
                          {wire::kFirstRunTimeKey, compactTime},
                          {wire::kSecondRunTimeKey, ""},
                          {wire::kTotalTimeKey, compactTime},
                          {"fl", "F"},
                          {"timeod", longTime},
                          {"altime", clock},
                          {wire::kRunKey, "1"},
                          {wire::kStatusKey, wire::kFirstRunFinish}});
    // The run is written as a fixed "2" and not as runText, so a run text of "0" also goes out as
    // run=2, in step with the FINISH2 beside it.
    return scriptUrl(targetUrl, wire::kStatusScript,
                     {{wire::kRaceCodeKey, raceCode},
                      {wire::kBibKey, bibValue},
                      {wire::kSecondRunTimeKey, compactTime},
                      {wire::kTotalTimeKey, compactTime},
                      {"fl2", "F"},
                      {"timeod", longTime},
                      {"altime2", clock},
                      {wire::kRunKey, "2"},
                      {wire::kStatusKey, wire::kSecondRunFinish}});
}

std::string raceDesignationUrl(std::string_view targetUrl, std::string_view raceCode,
                               std::string_view runText) {
    return scriptUrl(targetUrl, wire::kDesignationScript,
                     {{wire::kRaceCodeKey, raceCode}, {wire::kRunKey, runText}});
}

// The "&" is written whatever the field holds: an empty field with the stamp "9:05:07" gives
// "&tdummy=9:05:07".
std::string directSendUrl(std::string_view fieldText, std::string_view stamp) {
    return join({fieldText, "&tdummy=", stamp});
}

}  // namespace sokuho
