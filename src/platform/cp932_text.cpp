#include "platform/cp932_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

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

// Opening a descriptor costs more than converting a line (it looks the conversion up in the
// module cache): each thread keeps one per direction for its whole life.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as it can; returns false at an invalid or incomplete sequence with
    // `in`/`inLeft` pointing at it, and the descriptor back in its first state.
    bool run(char*& in, size_t& inLeft, std::string& out) {
        char buf[4096];
        while (inLeft > 0) {
            char* o = buf;
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buf, static_cast<size_t>(o - buf));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& toUtf8() {
    thread_local Converter converter("UTF-8", "CP932");
    return converter;
}

Converter& toCp932() {
    thread_local Converter converter("CP932", "UTF-8");
    return converter;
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
    std::string bytes(cp932);
    char* in = bytes.data();
    size_t left = bytes.size();
    std::string utf8;
    utf8.reserve(bytes.size() * 3 / 2);
    Converter& conv = toUtf8();
    while (!conv.run(in, left, utf8)) {
        utf8 += "\xEF\xBF\xBD";  // U+FFFD for the byte that starts no CP932 character
        ++in;
        --left;
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromUnicodeUnlessEdited(const QString& shown, const std::string& stored) {
    return shown == toUnicode(stored) ? stored : fromUnicode(shown);
}

std::string fromUnicode(const QString& text) {
    if (text.isEmpty()) return {};
    QByteArray utf8 = text.toUtf8();
    if (isAscii({utf8.constData(), static_cast<size_t>(utf8.size())})) return utf8.toStdString();
    char* in = utf8.data();
    size_t left = static_cast<size_t>(utf8.size());
    std::string out;
    out.reserve(left);
    Converter& conv = toCp932();
    while (!conv.run(in, left, out)) {
        out += '?';
        // Skip the whole UTF-8 sequence of the character that CP932 lacks.
        const auto lead = static_cast<unsigned char>(*in);
        size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        n = std::min(n, left);
        in += n;
        left -= n;
    }
    return out;
}

}  // namespace sokuho::text
