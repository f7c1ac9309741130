// The report URL's escaping and splitting over any bytes.
//
// Checked, for the escaping: every byte that comes out can stand in a request target (a "%" only
// as the start of an escape); escaping again changes nothing; undoing the escapes gives what
// undoing them in the input gives (a "%" that starts no escape counts as itself); a text that
// needs no escape comes out as it is; the growth is at most three bytes for one.
// For the splitting: it either refuses with sokuho::Error or gives a scheme of http or https,
// a host, a port in range and a target from "/"; nothing that goes into the connection, the
// request line or the Host header holds a blank or a control character; and the authority
// and target split again give the same parts.

#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/error.h"
#include "transport/url_encoding.h"

using namespace sokuho;

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

bool validEscapeAt(std::string_view s, std::size_t i) {
    return s[i] == '%' && i + 2 < s.size() && isHexDigit(s[i + 1]) && isHexDigit(s[i + 2]);
}

// Bytes a request target carries as they are.
bool plainTargetByte(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
        case '#':
        case '%':
            return false;
        default:
            return true;
    }
}

std::string decoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (validEscapeAt(s, i)) {
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

bool carriedAsIs(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (validEscapeAt(s, i)) {
            i += 2;
        } else if (!plainTargetByte(static_cast<unsigned char>(s[i]))) {
            return false;
        }
    }
    return true;
}

bool wireSafe(std::string_view s) {
    for (char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

void checkEncoding(std::string_view in) {
    const std::string out = encodeRequestTarget(in);
    FUZZ_CHECK(out.size() <= 3 * in.size());
    FUZZ_CHECK(carriedAsIs(out));
    FUZZ_CHECK(encodeRequestTarget(out) == out);
    FUZZ_CHECK(decoded(out) == decoded(in));
    if (carriedAsIs(in)) FUZZ_CHECK(out == in);
}

void checkSplit(std::string_view in) {
    HttpUrl parts;
    try {
        parts = splitHttpUrl(in);
    } catch (const Error&) {
        return;
    }
    FUZZ_CHECK(parts.scheme == "http" || parts.scheme == "https");
    FUZZ_CHECK(!parts.host.empty() && !parts.connectHost().empty());
    FUZZ_CHECK(parts.port >= 1 && parts.port <= 65535);
    if (!parts.portGiven) FUZZ_CHECK(parts.port == (parts.scheme == "https" ? 443 : 80));
    FUZZ_CHECK(!parts.target.empty() && parts.target.front() == '/');
    FUZZ_CHECK(wireSafe(parts.userInfo) && wireSafe(parts.host) && wireSafe(parts.connectHost()));
    FUZZ_CHECK(wireSafe(parts.hostHeader()) && wireSafe(parts.authority()));
    FUZZ_CHECK(carriedAsIs(encodeRequestTarget(parts.target)));
    // The target is the input's own tail (a "/" put in front when it began with "?" or "#").
    const std::string_view target = parts.target;
    FUZZ_CHECK(in.ends_with(target) || (target.front() == '/' && in.ends_with(target.substr(1))));

    HttpUrl again;
    try {
        again = splitHttpUrl(parts.authority() + parts.target);
    } catch (const Error&) {
        FUZZ_CHECK(!"a split URL put together again is refused");
    }
    FUZZ_CHECK(again.scheme == parts.scheme && again.userInfo == parts.userInfo);
    FUZZ_CHECK(again.host == parts.host && again.port == parts.port);
    FUZZ_CHECK(again.portGiven == parts.portGiven && again.target == parts.target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::bytes(data, size);
    checkEncoding(in);
    checkSplit(in);
    return 0;
}
