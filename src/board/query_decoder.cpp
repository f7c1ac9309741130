/*
 * Turns an encoded query into ordered key and value pairs. The text is split before percentDecode
 * sees each half, so an escaped %26 stays inside its value. queryValue searches the pairs after
 * decoding.
 */
#include "board/query_decoder.h"

#include "platform/ascii.h"

namespace sokuho::board {

std::optional<std::string> percentDecode(std::string_view encoded, bool plusIsSpace) {
    std::string out;
    out.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            // Both digits must lie inside the text: in "%4" i + 2 is 2, the size, so it is
            // refused.
            if (i + 2 >= encoded.size()) return std::nullopt;
            const int high = ascii::hexValue(encoded[i + 1]);
            const int low = ascii::hexValue(encoded[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%8F" gives 8 * 16 + 15 = 143, one raw byte.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<Query> decodeQuery(std::string_view encoded) {
    Query query;
    while (!encoded.empty()) {
        const auto amp = encoded.find('&');
        const std::string_view piece = encoded.substr(0, amp);
        encoded = amp == std::string_view::npos ? std::string_view{} : encoded.substr(amp + 1);
        if (piece.empty()) continue;
        const auto eq = piece.find('=');
        // When eq is npos the whole piece becomes the key.
        auto key = percentDecode(piece.substr(0, eq), true);
        auto value = percentDecode(
            eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1), true);
        if (!key || !value) return std::nullopt;
        query.push_back({std::move(*key), std::move(*value)});
    }
    return query;
}

std::optional<std::string> queryValue(const Query& query, std::string_view key) {
    // Searching from the back makes the last of "a=1&a=2" win, giving 2.
    for (auto it = query.rbegin(); it != query.rend(); ++it) {
        if (it->key == key) return it->value;
    }
    return std::nullopt;
}

}  // namespace sokuho::board
