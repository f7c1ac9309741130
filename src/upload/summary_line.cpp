/*
 * Turns one log line into a labelled CP932 text, taking bib and times from the log_line functions
 * and choosing one run to show.
 */
#include "upload/summary_line.h"

#include "platform/cp932_text.h"
#include "upload/log_line_fields.h"

namespace sokuho {

std::optional<std::string> summaryLine(std::string_view line) {
    static const std::string bibLabel = text::cp932("ビブナンバー ");
    static const std::string firstRunLabel = text::cp932(" １本目タイム ");
    static const std::string secondRunLabel = text::cp932(" ２本目タイム ");

    const std::string bib = log_line::bib(line);
    if (bib == "p:/") return std::nullopt;

    const std::string firstRun = log_line::firstRunTime(line);
    const std::string secondRun = log_line::secondRunTime(line);

    std::string out = bibLabel + bib + " ";
    // A second-run time wins; with both times empty, the first-run label stands with nothing after
    // it.
    if (secondRun.empty())
        out += firstRunLabel + firstRun + " ";
    else
        out += secondRunLabel + secondRun + " ";
    return out;
}

}  // namespace sokuho
