/*
 * Finds and shortens overlong lines of CP932 text. The byte count is a cheap first test, the
 * character count decides the cut.
 */
#include "upload/shown_line_cut.h"

#include <algorithm>

#include "platform/cp932_text.h"

namespace sokuho {

namespace {

// How many bytes the first kShownLineChars characters of `line` take, or its whole size.
size_t shownBytes(std::string_view line) {
    // A character takes at least one byte, so a line this short needs no walk.
    if (line.size() <= static_cast<size_t>(kShownLineChars)) return line.size();
    size_t at = 0;
    for (int chars = 0; chars < kShownLineChars && at < line.size(); ++chars)
        at += text::isLeadByte(line[at]) ? 2 : 1;
    // A lead byte standing last moves `at` one past the end.
    return std::min(at, line.size());
}

}  // namespace

bool hasLongLine(std::string_view cp932) {
    size_t run = 0;
    for (const char c : cp932) {
        if (c == '\r' || c == '\n') {
            run = 0;
        } else if (++run > static_cast<size_t>(kShownLineChars)) {
            return true;
        }
    }
    return false;
}

std::string cutLongLines(std::string_view cp932) {
    static const std::string ellipsis = text::cp932("…");
    std::string out;
    out.reserve(cp932.size());
    size_t at = 0;
    while (at < cp932.size()) {
        size_t end = cp932.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = cp932.size();
        const std::string_view line = cp932.substr(at, end - at);
        // 1,500 double-byte characters are 3,000 bytes: long for hasLongLine(), yet kept whole
        // here.
        const size_t keep = shownBytes(line);
        out.append(line.substr(0, keep));
        if (keep < line.size()) out += ellipsis;
        // The breaks are copied apart, so an ellipsis lands before them.
        at = end;
        while (at < cp932.size() && (cp932[at] == '\r' || cp932[at] == '\n')) out += cp932[at++];
    }
    return out;
}

}  // namespace sokuho
