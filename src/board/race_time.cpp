/*
 * Converts between the text of a race time and a count of milliseconds. Parsing trims blanks,
 * splits off the fraction at the first dot, cuts the rest at the colons, checks each field and
 * only then adds the fields up. Formatting goes the other way with plain division and remainders,
 * and the gap text is built on top of it. The functions keep no state, so they can be called in
 * any order.
 */
#include "board/race_time.h"

#include <cstdio>
#include <vector>

namespace sokuho::board {

namespace {

// True for an empty text as well, so callers have to test for emptiness themselves where a digit
// is required.
bool allDigits(std::string_view s) {
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Expects digits only and does not check for overflow; the parser calls it after its digit and
// length checks, so at most four digits arrive here. An empty text gives 0, which is what makes
// ".12" work.
long long number(std::string_view digits) {
    long long n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

std::optional<long long> parseRaceTime(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 16) return std::nullopt;

    std::string_view fraction;
    // The first dot splits the text. A second dot or a colon after it lands in the fraction and
    // fails the digit check, and "12." is refused for its empty fraction.
    if (const auto dot = text.find('.'); dot != std::string_view::npos) {
        fraction = text.substr(dot + 1);
        text = text.substr(0, dot);
        if (fraction.empty() || fraction.size() > 3 || !allDigits(fraction)) return std::nullopt;
    }
    std::vector<std::string_view> fields;
    for (;;) {
        const auto colon = text.find(':');
        // Without a colon left, the count is npos and substr takes the whole rest, so at least one
        // field is pushed, possibly an empty one. A trailing colon also leaves an empty last
        // field, which the two-digit rule below refuses.
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (fields.size() > 3) return std::nullopt;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto f = fields[i];
        if (!allDigits(f)) return std::nullopt;
        // Only the leading field may be short; the seconds alone may even be empty (".12").
        if (i > 0 && (f.size() != 2 || number(f) >= 60)) return std::nullopt;
        if (i == 0 && f.empty() && (fields.size() > 1 || fraction.empty())) return std::nullopt;
        // Four digits lead at most: ten thousand hours is far beyond any race, and the bound
        // keeps every time that is read showable and readable again.
        if (i == 0 && f.size() > 4) return std::nullopt;
    }
    long long seconds = 0;
    // Each further field moves the sum up by a factor of 60: "1:02:03" goes 1, 62, 3723 seconds.
    for (const auto f : fields) seconds = seconds * 60 + number(f);
    long long ms = seconds * 1000;
    if (!fraction.empty()) {
        long long frac = number(fraction);
        // Scales a short fraction to thousandths: "5" becomes 500 and "77" becomes 770, while
        // "125" stays as it is.
        for (std::size_t i = fraction.size(); i < 3; ++i) frac *= 10;
        ms += frac;
    }
    return ms;
}

std::string formatRaceTime(long long ms) {
    if (ms < 0) ms = 0;
    // For 3723450 the parts are 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 450
    // thousandths, shown as "1:02:03.45".
    const long long hours = ms / 3'600'000;
    const long long minutes = ms / 60'000 % 60;
    const long long seconds = ms / 1000 % 60;
    const long long thousandths = ms % 1000;
    char fraction[8];
    // A last digit of zero is dropped without loss: 770 gives ".77" and 0 gives ".00", but 125
    // needs all three digits.
    if (thousandths % 10 == 0) {
        std::snprintf(fraction, sizeof fraction, ".%02lld", thousandths / 10);
    } else {
        std::snprintf(fraction, sizeof fraction, ".%03lld", thousandths);
    }
    char out[48];
    if (hours > 0) {
        std::snprintf(out, sizeof out, "%lld:%02lld:%02lld%s", hours, minutes, seconds, fraction);
    } else if (minutes > 0) {
        std::snprintf(out, sizeof out, "%lld:%02lld%s", minutes, seconds, fraction);
    } else {
        std::snprintf(out, sizeof out, "%lld%s", seconds, fraction);
    }
    return out;
}

std::string formatBehind(long long ms) {
    if (ms <= 0) return {};
    std::string text = formatRaceTime(ms);
    text.insert(text.begin(), '+');
    return text;
}

}  // namespace sokuho::board
