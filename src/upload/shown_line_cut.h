#pragma once
// The send log, the raw log view and the Web pane lay out what they show as text, and a line of
// a megabyte holds the window for tens of seconds while they do. They show at most the first
// 2,000 characters of a line, then "…"; what is sent is never cut.

#include <string>
#include <string_view>

namespace sokuho {

constexpr int kShownLineChars = 2000;

// Whether some line of `cp932` (lines end at CR or LF) is longer than kShownLineChars bytes,
// which any line that needs cutting is.
bool hasLongLine(std::string_view cp932);

// `cp932` with every line of more than kShownLineChars characters (a double-byte character
// counts once) cut after that many and "…" put in its place; line breaks are kept as they are.
std::string cutLongLines(std::string_view cp932);

}  // namespace sokuho
