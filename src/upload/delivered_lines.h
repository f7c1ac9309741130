#pragma once
// The follower's memory of one log: for each line index, the fingerprint of the bytes that
// reached the server there. A line is due when nothing was delivered at its index yet, or when
// what stands there now differs from what was delivered (the timing application corrected it,
// or another race's log took the file's name); a line delivered as it stands is never due.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sokuho {

class DeliveredLines {
public:
    std::size_t size() const { return fingerprints_.size(); }
    const std::vector<std::uint64_t>& fingerprints() const { return fingerprints_; }
    void assign(std::vector<std::uint64_t> fingerprints) {
        fingerprints_ = std::move(fingerprints);
    }
    void clear() { fingerprints_.clear(); }
    void keepFirst(std::size_t count);

    // The line at `index` reached the server (or was passed over on purpose) with these bytes.
    void record(std::size_t index, std::string_view line);

    // The first due line at or after `from` among the first `sendable` lines. When none of
    // them is due: the index after the last delivered line, so that a file that shrank to a
    // prefix of what was delivered waits there until it grows past it again.
    std::size_t nextDue(const std::vector<std::string_view>& lines, std::size_t sendable,
                        std::size_t from) const;

    // How many leading lines of `lines` were delivered as they stand.
    std::size_t matchingPrefix(const std::vector<std::string_view>& lines) const;

private:
    std::vector<std::uint64_t> fingerprints_;
};

}  // namespace sokuho
