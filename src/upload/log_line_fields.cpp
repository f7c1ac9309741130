#include "upload/log_line_fields.h"

#include "platform/cp932_text.h"

namespace sokuho::log_line {

namespace {

long long keySize(std::string_view key) {
    return static_cast<long long>(key.size());
}

// The value after `key` up to the byte before `nextKey` (the '&' that joins them). Positions
// are 1-based and 0 when absent; copy clamps, so an end before the start cuts nothing.
std::string valueBefore(std::string_view line, std::string_view key, std::string_view nextKey) {
    const long long at = text::pos(key, line);
    // Without its own key the start would fall inside the URL's scheme ("p://host/...").
    if (at == 0) return {};
    const long long start = at + keySize(key);
    const long long next = text::pos(nextKey, line);
    return text::copy(line, start, next - start - 1);
}

}  // namespace

std::string raceCode(std::string_view line) {
    const long long p = text::pos(kRaceCodeKey, line);
    return text::copy(line, p + keySize(kRaceCodeKey), kRaceCodeLength);
}

std::string directUrlPrefix(std::string_view line) {
    const long long p = text::pos(kRaceCodeKey, line);
    // p is where the key starts, so the key, the code and the kept bytes end at this count.
    return text::copy(line, 1,
                      p + keySize(kRaceCodeKey) + kRaceCodeLength + kBytesKeptAfterRaceCode - 1);
}

std::string bib(std::string_view line) {
    const long long z = text::pos(kBibKey, line);
    return text::copy(line, z + keySize(kBibKey), kBibLength);
}

std::string firstRunTime(std::string_view line) {
    return valueBefore(line, kFirstRunKey, kSecondRunKey);
}

std::string secondRunTime(std::string_view line) {
    return valueBefore(line, kSecondRunKey, kTotalTimeKey);
}

std::optional<int> runIndex(std::string_view line) {
    static const std::string firstRun = std::string(kRunKey) + '1';
    static const std::string secondRun = std::string(kRunKey) + '2';
    if (text::pos(firstRun, line) > 0) return 0;
    if (text::pos(secondRun, line) > 0) return 1;
    return std::nullopt;
}

std::optional<std::string> statusScriptUrl(std::string_view line) {
    const long long at = text::pos(wire::kStatusScript, line);
    if (at == 0) return std::nullopt;
    return text::copy(line, 1, at + keySize(wire::kStatusScript));
}

bool announcesNextStarter(std::string_view line) {
    return text::pos(wire::kNextStarter, line) > 0;
}

}  // namespace sokuho::log_line
