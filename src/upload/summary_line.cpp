#include "upload/summary_line.h"

#include "platform/cp932_text.h"

namespace sokuho {

std::optional<std::string> summaryLine(std::string_view line) {
    static const std::string bibLabel = text::cp932("ビブナンバー ");
    static const std::string firstRunLabel = text::cp932(" １本目タイム ");
    static const std::string secondRunLabel = text::cp932(" ２本目タイム ");

    // Positions are 1-based and 0 when absent; copy clamps, so no key layout reads out of
    // range, and an end before the start cuts nothing.
    const long long z = text::pos("zek=", line);
    const std::string bib = text::copy(line, z + 4, 3);
    if (bib == "p:/") return std::nullopt;

    const long long e = text::pos("st1=", line);
    const long long f = text::pos("st2=", line);
    const long long g = text::pos("ttime=", line);
    // A value is only taken when its own key is there: with the key missing its start
    // would be position 4 and the time would show a piece of the URL ("p://host/...").
    const std::string firstRun = e > 0 ? text::copy(line, e + 4, f - e - 5) : std::string();
    const std::string secondRun = f > 0 ? text::copy(line, f + 4, g - f - 5) : std::string();

    std::string out = bibLabel + bib + " ";
    if (secondRun.empty())
        out += firstRunLabel + firstRun + " ";
    else
        out += secondRunLabel + secondRun + " ";
    return out;
}

}  // namespace sokuho
