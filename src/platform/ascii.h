#pragma once
// ASCII rules for protocol and file texts. Deliberately not <cctype>: its answers follow the C
// locale, and a CP932 byte above 0x7F must never count as a letter or a digit.

#include <cstddef>
#include <string_view>

namespace sokuho::ascii {

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a hexadecimal digit of either case; -1 for any other byte.
constexpr int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether `s` begins with `prefix`, ASCII letters of either case alike.
constexpr bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (toLower(s[i]) != toLower(prefix[i])) return false;
    }
    return true;
}

// Equal texts, ASCII letters of either case alike (header and parameter names).
constexpr bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

// C0 controls and DEL: never allowed in a URL, a header name or a header value.
constexpr bool isControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// HTTP's optional white space: only these two may pad a header value or separate the status
// line's parts.
constexpr bool isSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// `s` without the spaces and tabs at both ends.
constexpr std::string_view trimSpaceOrTab(std::string_view s) {
    while (!s.empty() && isSpaceOrTab(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpaceOrTab(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace sokuho::ascii
