#include "upload/last_line_hold.h"

#include "platform/services.h"
#include "upload/line_fingerprint.h"

namespace sokuho {

std::size_t LastLineHold::sendable(const std::vector<std::string_view>& lines, bool endsWithBreak) {
    if (lines.empty()) return 0;
    const std::size_t last = lines.size() - 1;
    if (releaseAfterS_ <= 0) return last;

    // Asked only here: the clock looks the local time up, and most ticks need none.
    const QDateTime now = clock_.now();
    const std::uint64_t fingerprint = lineFingerprint(lines[last]);
    if (!since_.isValid() || index_ != last || fingerprint_ != fingerprint) {
        index_ = last;
        fingerprint_ = fingerprint;
        since_ = now;
    }
    if (!endsWithBreak) {
        since_ = now;  // unfinished: its time counts from its break
        return last;
    }
    return since_.msecsTo(now) >= qint64(releaseAfterS_) * 1000 ? last + 1 : last;
}

}  // namespace sokuho
