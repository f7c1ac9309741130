/*
 * Hashes bytes in order; empty input returns the starting constant.
 */
#include "upload/line_fingerprint.h"

namespace sokuho {

std::uint64_t lineFingerprint(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // The cast stops bytes from 0x80 up being sign-extended.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace sokuho
