#pragma once
// Texts in the core are CP932 (Shift_JIS as Windows maps it) bytes held in std::string.
// Positions and lengths count bytes; widgets hold Unicode and convert at their edge.

#include <QString>
#include <string>
#include <string_view>

namespace sokuho::text {

// 1-based index of the first occurrence of `needle` in `hay`, byte-wise and case-sensitive;
// 0 when it does not occur (an empty needle does not occur either).
int pos(std::string_view needle, std::string_view hay);

// Up to `count` bytes of `s` from the 1-based `start`. Never fails: a start below 1 counts as 1,
// a start past the end or a count of 0 or less gives the empty text.
std::string copy(std::string_view s, long long start, long long count);

// The first byte of a double-byte character (0x81-0x9F, 0xE0-0xFC). A second byte can take the
// same values, so a text is walked from a point where a character surely begins.
constexpr bool isLeadByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte 0x00-0x20: a blank or a control character. What the settings file and the log treat
// as nothing; a full-width blank is a character and is not one.
inline bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

// A line with nothing to show: empty, or only blanks and control characters.
bool isBlankLine(std::string_view line);

// `s` without its blanks and control characters at both ends (a full-width blank stays).
std::string_view trimmed(std::string_view s);

// The same as a text of its own.
std::string trim(std::string_view s);

// CP932 bytes to Unicode; a byte sequence that is not CP932 becomes U+FFFD.
QString toUnicode(std::string_view cp932);

// Unicode to CP932 bytes; a character that CP932 lacks becomes "?".
std::string fromUnicode(const QString& text);

// The bytes behind a field's text: `stored` as long as the field still shows what it gave, so
// bytes that are not CP932 (shown as U+FFFD) survive a field the operator did not edit; the
// field's own text once it differs.
std::string fromUnicodeUnlessEdited(const QString& shown, const std::string& stored);

// Convenience for literals written in UTF-8 in the source.
inline std::string cp932(const char* utf8) {
    return fromUnicode(QString::fromUtf8(utf8));
}

}  // namespace sokuho::text
