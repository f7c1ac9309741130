#include "platform/cp932_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "platform/cp932_table_data.h"

namespace sokuho::text {

int pos(std::string_view needle, std::string_view hay) {
    if (needle.empty()) return 0;
    const auto at = hay.find(needle);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string copy(std::string_view s, long long start, long long count) {
    if (start < 1) start = 1;
    const auto size = static_cast<long long>(s.size());
    if (start > size || count <= 0) return {};
    const long long from = start - 1;
    const long long n = std::min(count, size - from);
    return std::string(s.substr(static_cast<size_t>(from), static_cast<size_t>(n)));
}

bool isBlankLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), isBlankOrControl);
}

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlankOrControl(s[b])) ++b;
    while (e > b && isBlankOrControl(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string trim(std::string_view s) {
    return std::string(trimmed(s));
}

namespace {

namespace data = cp932_data;

// The row of kDoubleBytes for each byte that starts a double-byte code.
constexpr std::array<std::uint8_t, 256> kLeadRows = [] {
    std::array<std::uint8_t, 256> rows{};
    std::uint8_t next = 0;
    for (int b = 0; b < 256; ++b)
        if (data::kSingleBytes[b] == data::kLeadByte) rows[static_cast<size_t>(b)] = next++;
    return rows;
}();

constexpr bool leadBytesAgree() {
    int leads = 0;
    for (int b = 0; b < 256; ++b) {
        const bool lead = data::kSingleBytes[b] == data::kLeadByte;
        if (lead != isLeadByte(static_cast<char>(b))) return false;
        leads += lead;
    }
    return static_cast<size_t>(leads) == std::size(data::kDoubleBytes);
}
// isLeadByte walks texts without the table: the two must never disagree.
static_assert(leadBytesAgree());

constexpr std::uint16_t kNoCode = 0xFFFF;  // no lead byte 0xFF: never a code

// The code of every character of the Basic Multilingual Plane: one look per character, where
// a search of kCodes would take fourteen.
constexpr std::array<std::uint16_t, 0x10000> kCodeOf = [] {
    std::array<std::uint16_t, 0x10000> codes{};
    codes.fill(kNoCode);
    for (const data::Code& c : data::kCodes) codes[c.character] = c.code;
    return codes;
}();

// The character of the double-byte code `lead` `trail`, or kNoCharacter.
char16_t doubleByte(unsigned char lead, unsigned char trail) {
    const unsigned column = trail - data::kFirstTrail;  // below the first wraps round, too
    if (column >= data::kTrails) return data::kNoCharacter;
    return data::kDoubleBytes[kLeadRows[lead]][column];
}

// CP932 keeps ASCII as it is, both ways (0x5C is the backslash, 0x7E the tilde): most texts
// here (URLs, numbers, line cursors) need no table.
bool isAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QString toUnicode(std::string_view cp932) {
    if (cp932.empty()) return {};
    if (isAscii(cp932))
        return QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size()));
    // One character per byte at most: a double-byte code gives one.
    QString out(static_cast<qsizetype>(cp932.size()), Qt::Uninitialized);
    QChar* const begin = out.data();
    QChar* to = begin;
    const auto* in = reinterpret_cast<const unsigned char*>(cp932.data());
    const auto* const end = in + cp932.size();
    while (in < end) {
        char16_t c = data::kSingleBytes[*in];
        size_t length = 1;
        if (c == data::kLeadByte) {
            c = in + 1 < end ? doubleByte(in[0], in[1]) : data::kNoCharacter;
            if (c != data::kNoCharacter) length = 2;
        }
        // A byte that starts no character gives U+FFFD alone: the byte after it starts afresh,
        // so a lead byte cut from its pair takes no ASCII byte with it.
        *to++ = c == data::kNoCharacter ? QChar::ReplacementCharacter : QChar(c);
        in += length;
    }
    out.truncate(to - begin);
    return out;
}

std::string fromUnicodeUnlessEdited(const QString& shown, const std::string& stored) {
    return shown == toUnicode(stored) ? stored : fromUnicode(shown);
}

std::string fromUnicode(const QString& text) {
    // Two bytes per character at most: a pair of halves gives one.
    std::string out(static_cast<size_t>(text.size()) * 2, '\0');
    char* const begin = out.data();
    char* to = begin;
    const QChar* in = text.constData();
    const QChar* const end = in + text.size();
    while (in < end) {
        const char16_t c = in->unicode();
        ++in;
        if (c < 0x80) {  // ASCII stays itself, and most texts here are ASCII
            *to++ = static_cast<char>(c);
            continue;
        }
        // Outside the Basic Multilingual Plane CP932 has nothing: a pair of halves is one "?",
        // and so is a half alone.
        if (QChar::isHighSurrogate(c) && in < end && in->isLowSurrogate()) {
            *to++ = '?';
            ++in;
            continue;
        }
        const std::uint16_t code = kCodeOf[c];
        if (code == kNoCode) {
            *to++ = '?';
        } else if (code < 0x100) {
            *to++ = static_cast<char>(code);
        } else {
            *to++ = static_cast<char>(code >> 8);
            *to++ = static_cast<char>(code & 0xFF);
        }
    }
    out.resize(static_cast<size_t>(to - begin));
    return out;
}

}  // namespace sokuho::text
