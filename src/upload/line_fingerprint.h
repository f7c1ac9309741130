#pragma once
// What the follower remembers of a line it delivered: a 64-bit fingerprint of its bytes. Two
// different lines at the same place of one log share a fingerprint with a chance of about one
// in 2^64, far below any other way a result can go missing.

#include <cstdint>
#include <string_view>

namespace sokuho {

// FNV-1a over the bytes. It is written into checkpoints, so it must never change between
// versions of the program: a checkpoint from an older version must still match its lines.
std::uint64_t lineFingerprint(std::string_view bytes);

}  // namespace sokuho
