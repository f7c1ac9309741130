#pragma once
// The integer edit's display format: printf-style text with at most one integer conversion.

#include <QString>

namespace sokuho {

// Writes value through format ("%d", "%.3d", "%5x", "No. %d", "%%"). Throws sokuho::Error for a
// conversion that does not take one integer (such as "%s" or a second "%d"), so that a format
// from a form description can never read past its argument.
QString formatInteger(const QString& format, int value);

// The text as a 32-bit signed decimal integer: leading blanks and a sign allowed, nothing after
// the digits. Throws sokuho::Error "'<text>' is not a valid integer value" otherwise.
int parseInteger(const QString& text);

}  // namespace sokuho
