#pragma once
// Race times as the timing application and the manual reports write them: the compact text
// (" 1:21.77", "   23.45", "     .12") and the long one ("00:01:21.77"), in general
// `[[h:]m:]s[.f]` with blanks around. Kept in milliseconds so that a thousandth is not lost.

#include <optional>
#include <string>
#include <string_view>

namespace sokuho::board {

// Milliseconds of a time text, or nothing when it is not one: blanks inside, a second or minute
// of 60 or more after a ":" (they must then have two digits), more than four digits before the
// first ":" (or the "."), more than three digits of fraction, or no digit at all.
std::optional<long long> parseRaceTime(std::string_view text);

// "59.12", "1:02.62", "1:02:03.45": hundredths, or thousandths when the time has one.
std::string formatRaceTime(long long ms);

// The gap to the leader: "+0.35", "+1:02.10"; the empty text for no gap.
std::string formatBehind(long long ms);

}  // namespace sokuho::board
