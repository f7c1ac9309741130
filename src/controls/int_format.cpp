/*
 * Turns an int into text through a checked printf-style format, and text back into an int. Both
 * directions throw Error on input they can't handle. The format is validated piece by piece before
 * snprintf sees it, because a wrong conversion would read an argument that was never passed.
 */
#include "controls/int_format.h"

#include <cstdio>
#include <limits>

#include "platform/error.h"

namespace sokuho {
namespace {

[[noreturn]] void badFormat(const QString& format) {
    throw Error(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

}  // namespace

QString formatInteger(const QString& format, int value) {
    QString out;
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[-+ 0#]*[width][.precision](d|i|u|x|X)
        QByteArray conversion("%");
        qsizetype j = i + 1;
        while (j < format.size() && QStringLiteral("-+ 0#").contains(format[j]))
            conversion += char(format[j++].unicode());
        auto digits = [&] {
            int n = 0;
            while (j < format.size() && format[j].isDigit() && format[j].unicode() < 128) {
                // Width and precision are limited to three digits each, so even 999 digits plus a
                // sign or 0x prefix fit the buffer below.
                if (++n > 3) badFormat(format);  // no field wider than 999
                conversion += char(format[j++].unicode());
            }
        };
        digits();
        if (j < format.size() && format[j] == u'.') {
            conversion += '.';
            ++j;
            digits();
        }
        // Rejects a format that ends inside a conversion, and a second conversion, since there is
        // only one argument.
        if (j >= format.size() || used) badFormat(format);
        const char16_t type = format[j].unicode();
        if (type != u'd' && type != u'i' && type != u'u' && type != u'x' && type != u'X')
            badFormat(format);
        conversion += char(type);
        char buffer[1100];
        std::snprintf(buffer, sizeof buffer, conversion.constData(), value);
        out += QString::fromLatin1(buffer);
        used = true;
        // Leaves i on the type letter; the loop's own increment steps past it.
        i = j;
    }
    return out;
}

int parseInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    const qsizetype first = i;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') break;
        magnitude = magnitude * 10 + (c - u'0');
        // One above the int maximum is let through so that -2147483648 still parses. 2147483649
        // stops here with i on its last digit, so the length check below rejects it, and long
        // digit strings never overflow the qint64.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1) break;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    // No digits at all leaves i at first, as with empty text or a lone sign.
    if (i == first || i != text.size() || signedValue > std::numeric_limits<int>::max() ||
        signedValue < std::numeric_limits<int>::min())
        throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(signedValue);
}

}  // namespace sokuho
