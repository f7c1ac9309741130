/*
 * Keeps one fingerprint per line index and finds lines to send by hashing the current text and
 * comparing.
 */
#include "upload/delivered_lines.h"

#include <algorithm>

#include "upload/line_fingerprint.h"

namespace sokuho {

void DeliveredLines::keepFirst(std::size_t count) {
    if (count < fingerprints_.size()) fingerprints_.resize(count);
}

void DeliveredLines::record(std::size_t index, std::string_view line) {
    // Indexes skipped on the way are filled with 0, so nextDue() practically always finds them
    // due.
    if (index >= fingerprints_.size()) fingerprints_.resize(index + 1);
    fingerprints_[index] = lineFingerprint(line);
}

std::size_t DeliveredLines::nextDue(const std::vector<std::string_view>& lines,
                                    std::size_t sendable, std::size_t from) const {
    const std::size_t known = std::min({sendable, lines.size(), fingerprints_.size()});
    for (std::size_t i = from; i < known; ++i)
        if (lineFingerprint(lines[i]) != fingerprints_[i]) return i;
    // With 5 delivered lines, 3 sendable and all matching, this gives 5; the cursor never falls
    // below `from`.
    return std::max(from, fingerprints_.size());
}

std::size_t DeliveredLines::matchingPrefix(const std::vector<std::string_view>& lines) const {
    const std::size_t known = std::min(lines.size(), fingerprints_.size());
    std::size_t i = 0;
    while (i < known && lineFingerprint(lines[i]) == fingerprints_[i]) ++i;
    return i;
}

}  // namespace sokuho
