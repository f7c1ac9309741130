/*
 * Turns a date and time into text by walking a picture from left to right, one run of equal
 * characters at a time. The run's letter picks the field and its length the padding, so each pass
 * must step over exactly what it used up. The two named formats at the end are the same walk with
 * a fixed picture.
 */
#include "platform/user_formats.h"

#include <cstdio>

namespace sokuho {

namespace {

size_t runLength(std::string_view s, size_t i) {
    size_t n = 1;
    while (i + n < s.size() && s[i + n] == s[i]) ++n;
    return n;
}

void number(std::string& out, int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
}

}  // namespace

std::string formatPicture(const QDateTime& when, std::string_view picture) {
    const QDate d = when.date();
    const QTime t = when.time();
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'') {
            // A quote without a partner takes the rest of the picture as literal text; two quotes
            // in a row add nothing.
            const size_t end = picture.find('\'', i + 1);
            const size_t stop = end == std::string_view::npos ? picture.size() : end;
            out.append(picture.substr(i + 1, stop - i - 1));
            i = stop == picture.size() ? stop : stop + 1;
            continue;
        }
        const size_t n = runLength(picture, i);
        switch (c) {
            case 'y':
                // The year 2005 gives "2005" for three or more letters, "05" for two and "5" for
                // one.
                if (n >= 3) number(out, d.year(), 4);
                else number(out, d.year() % 100, n == 2 ? 2 : 1);
                break;
            case 'M': number(out, d.month(), n >= 2 ? 2 : 1); break;
            case 'd': number(out, d.day(), n >= 2 ? 2 : 1); break;
            case 'H': number(out, t.hour(), n >= 2 ? 2 : 1); break;
            case 'h': {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
                number(out, h12, n >= 2 ? 2 : 1);
                break;
            }
            case 'm': number(out, t.minute(), n >= 2 ? 2 : 1); break;
            case 's': number(out, t.second(), n >= 2 ? 2 : 1); break;
            case 't': {
                const char* mark = t.hour() < 12 ? "AM" : "PM";
                out.append(mark, n >= 2 ? 2 : 1);
                break;
            }
            default: out.append(n, c); break;
        }
        i += n;
    }
    return out;
}

std::string shortDate(const QDateTime& when) { return formatPicture(when, kShortDatePicture); }
std::string longTime(const QDateTime& when) { return formatPicture(when, kLongTimePicture); }

}  // namespace sokuho
