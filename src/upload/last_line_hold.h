#pragma once
// The log's last line may still be being written by the timing application, so it normally waits
// until a line follows it. Optionally ([Follow] SendLastLineAfter), a last line that ends in a
// line break and has stood unchanged long enough counts as finished and may go on its own: the
// race's last result would otherwise wait for the next run's first line.

#include <QDateTime>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sokuho {

class Clock;

class LastLineHold {
public:
    explicit LastLineHold(const Clock& clock) : clock_(clock) {}

    // Seconds a complete last line must stand unchanged before it is released; 0 holds it until
    // a line follows.
    void setReleaseAfter(int seconds) { releaseAfterS_ = seconds > 0 ? seconds : 0; }
    int releaseAfter() const { return releaseAfterS_; }

    // How many leading `lines` may be sent now: all but the last, or all of them once the last
    // has stood long enough. `endsWithBreak`: the text the lines were cut from ends in a line
    // break, so its last line is complete. Called once per look at the file.
    std::size_t sendable(const std::vector<std::string_view>& lines, bool endsWithBreak);

private:
    const Clock& clock_;
    int releaseAfterS_ = 0;
    // The last line as last seen, and since when it has stood so.
    std::size_t index_ = 0;
    std::uint64_t fingerprint_ = 0;
    QDateTime since_;
};

}  // namespace sokuho
