#pragma once
// The uploader puts its values into the query unescaped and lets the transport percent-encode
// only what a request target cannot carry, so a value arrives as CP932 bytes, partly
// percent-encoded. The board reads the query the way the uploader's old server scripts did:
// pairs split at "&", key and value at the first "=", "+" standing for a space.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sokuho::board {

struct QueryPair {
    std::string key;    // bytes after decoding
    std::string value;  // CP932 bytes after decoding
};
using Query = std::vector<QueryPair>;

// Undoes %XX escapes (either case of hex digit) and, with `plusIsSpace`, "+". Nothing when a
// "%" is not followed by two hex digits: no sender of ours writes that, so it is garbage.
std::optional<std::string> percentDecode(std::string_view encoded, bool plusIsSpace);

// The pairs of an encoded query (without its "?"), in order; empty pieces between "&" are
// skipped, a piece without "=" is a key with an empty value. Nothing when any escape is broken.
std::optional<Query> decodeQuery(std::string_view encoded);

// The value of the last pair named `key` (a later value wins, as it did on the old server), or
// nothing when no pair has that name.
std::optional<std::string> queryValue(const Query& query, std::string_view key);

}  // namespace sokuho::board
