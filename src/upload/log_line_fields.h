#pragma once
// The fields of a web log line: each line is a report URL, and its values are cut out at fixed
// keys and lengths, never parsed as a query. A missing key counts as position 0, so a field is
// then cut from the line's start; the file selection, the follower and the summary line all
// rely on that same cut, which is why it lives here once.

#include <optional>
#include <string>
#include <string_view>

#include "protocol/report_wire.h"

namespace sokuho::log_line {

inline constexpr std::string_view kRaceCodeKey = wire::keyIs<wire::kRaceCodeKey>;
inline constexpr int kRaceCodeLength = 12;
// The direct URL keeps the line up to the fourth byte after the race code.
inline constexpr int kBytesKeptAfterRaceCode = 4;
inline constexpr std::string_view kBibKey = wire::keyIs<wire::kBibKey>;
inline constexpr int kBibLength = 3;
inline constexpr std::string_view kFirstRunKey = wire::keyIs<wire::kFirstRunTimeKey>;
inline constexpr std::string_view kSecondRunKey = wire::keyIs<wire::kSecondRunTimeKey>;
inline constexpr std::string_view kTotalTimeKey = wire::keyIs<wire::kTotalTimeKey>;
inline constexpr std::string_view kRunKey = wire::keyIs<wire::kRunKey>;

// The 12 bytes after "tcode=" (bytes 6 to 17 of the line when the key is missing).
std::string raceCode(std::string_view line);

// The line from its start through the fourth byte after the race code: the direct URL field is
// this followed by "&tdummy=".
std::string directUrlPrefix(std::string_view line);

// The 3 bytes after "zek=".
std::string bib(std::string_view line);

// The value of "st1=" up to the byte before "st2="; empty when "st1=" is missing or "st2=" does
// not follow it.
std::string firstRunTime(std::string_view line);

// The value of "st2=" up to the byte before "ttime="; empty when "st2=" is missing or "ttime="
// does not follow it.
std::string secondRunTime(std::string_view line);

// The run selector's item the line names: 0 when it holds "run=1" anywhere, else 1 when it holds
// "run=2", else nothing (the selector stays as it is).
std::optional<int> runIndex(std::string_view line);

// The status script's URL as the line begins with it: the line up to "pravelon.php" and the byte
// after it (the "?" that begins the query); nothing when the line does not name the script.
std::optional<std::string> statusScriptUrl(std::string_view line);

// Whether the line holds "NEXTSTN" anywhere: a next starter's report, before which the follower
// pauses a second more.
bool announcesNextStarter(std::string_view line);

}  // namespace sokuho::log_line
