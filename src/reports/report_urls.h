#pragma once
// Report URLs for the manual reports, the race designation and the direct sends. Texts are CP932
// bytes; values go into the query as they are, unescaped, because the report server expects them
// that way. The base URL is used unchanged (nothing adds a missing "/").

#include <string>
#include <string_view>

#include "protocol/report_wire.h"

namespace sokuho {

// The six report buttons of the status page, each with its own bib field.
enum class ReportKind {
    NextStart,     // "NEXTSTN"
    DidNotStart,   // "DNSTT-" + run
    DidNotFinish,  // "DNFIN-" + run
    Disqualified,  // "DNQRF-" + run
    OnCourse,      // "START-" + run
    FinishTime,    // the finish-time report, "FINISH1" / "FINISH2"
};

// Run selector item index + 1 in decimal; "0" while nothing is selected (-1).
std::string runText(int runIndex);

// The bib as "%.3d" formats it on the operator's platform: zero-padded to three characters, the
// minus sign of a negative bib counting as one of them (-5 gives "-005").
std::string bibText(int bib);

// The finish clock text: the send stamp of that moment followed by ".0000".
std::string finishClockText(std::string_view stamp);

// The status value of a report. For the finish time it depends on the run text alone: "FINISH1"
// for "1", "FINISH2" for any other.
std::string statusValue(ReportKind kind, std::string_view runText);

// targetUrl + "pravelon.php?tcode=" + raceCode + "&zek=" + bib + "&status=" + status + "&run=" +
// run, for the five reports other than the finish time: the line as the timing application
// writes it into the web log, which the sender completes with the send stamp. Passing
// ReportKind::FinishTime throws std::invalid_argument: that report has its own builder.
std::string statusReportLine(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                             int bib, std::string_view runText);

// The status report line + "&send=" + stamp.
std::string statusReportUrl(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                            int bib, std::string_view runText, std::string_view sendStamp);

// The finish-time report, from the time texts of the time field as shown (CompactTimeText and
// ExpandTimeText of " :  .  " when empty). Run text "1" gives the first-run form (st1, st2
// empty, ttime, fl, timeod, altime, run=1, FINISH1), any other run text the second-run form
// (st2, ttime, fl2, timeod, altime2, run=2, FINISH2). The finish clock and the send stamp are two
// separate clock readings.
std::string finishReportUrl(std::string_view targetUrl, std::string_view raceCode, int bib,
                            std::string_view runText, std::string_view compactTime,
                            std::string_view longTime, std::string_view finishStamp,
                            std::string_view sendStamp);

// The finish report up to its last piece before "&send=": the line as the web log holds it.
std::string finishReportLine(std::string_view targetUrl, std::string_view raceCode, int bib,
                             std::string_view runText, std::string_view compactTime,
                             std::string_view longTime, std::string_view finishStamp);

// targetUrl + "settaikai.php?tcode=" + raceCode + "&run=" + run, without the stamp.
std::string raceDesignationUrl(std::string_view targetUrl, std::string_view raceCode,
                               std::string_view runText);

// url + "&send=" + stamp: the protocol's own rule, which the log follower applies too.
using wire::withSendStamp;

// The direct URL field's text + "&tdummy=" + stamp.
std::string directSendUrl(std::string_view fieldText, std::string_view stamp);

}  // namespace sokuho
