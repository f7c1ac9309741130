/*
 * Normalises typed finish times by text length and leading characters alone, without checking that
 * they are times.
 */
#include "reports/time_texts.h"

#include "platform/cp932_text.h"

namespace sokuho {

std::string ExpandTimeText(std::string_view entered) {
    static constexpr std::string_view kZeroTime = "00:00:00.00";
    const std::string t = text::trim(entered);
    if (t.empty() || t.size() > kZeroTime.size()) return {};
    // "1:05.12" has 7 characters, so the first 4 zeros, "00:0", go before it: "00:01:05.12".
    return std::string(kZeroTime.substr(0, kZeroTime.size() - t.size())) + t;
}

std::string CompactTimeText(std::string_view entered) {
    static constexpr std::size_t kWidth = 8;
    const std::string trimmed = text::trim(entered);
    std::string_view t = trimmed;
    while (!t.empty() && (t.front() == ':' || t.front() == '0')) t.remove_prefix(1);
    // "0:05.12" leaves "5.12", so n is 4 and four blanks lead.
    const std::size_t n = text::trim(t).size();
    if (n == 0 || n >= kWidth) return {};
    return std::string(kWidth - n, ' ') + std::string(t);
}

}  // namespace sokuho
