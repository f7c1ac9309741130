#pragma once
// The result panel's line for one sent log line: bib and run time, cut out of the report URL
// by fixed keys. Pure, so any byte sequence can be thrown at it.

#include <optional>
#include <string>
#include <string_view>

namespace sokuho {

// "ビブナンバー " bib " " then " １本目タイム " first-run time " ", or " ２本目タイム " second-run
// time " " when the line carries a second-run time (CP932). Nothing for a line whose bib text
// is "p:/": a line without "zek=" that begins with "http://" is no racer's report.
std::optional<std::string> summaryLine(std::string_view line);

}  // namespace sokuho
