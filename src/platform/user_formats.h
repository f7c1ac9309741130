#pragma once
// The user's short date and long time formats, as Windows pictures, and a small formatter of
// those pictures. The Japanese defaults are "yyyy/MM/dd" and "H:mm:ss" (9:05:07 in the morning).

#include <QDateTime>
#include <string>
#include <string_view>

namespace sokuho {

inline constexpr std::string_view kShortDatePicture = "yyyy/MM/dd";
inline constexpr std::string_view kLongTimePicture = "H:mm:ss";

// Formats by a Windows date/time picture: yyyy yy y MM M dd d HH H hh h mm m ss s tt t; text in
// single quotes is literal; every other character stands for itself.
std::string formatPicture(const QDateTime& when, std::string_view picture);

std::string shortDate(const QDateTime& when);  // "2026/12/15"
std::string longTime(const QDateTime& when);   // "9:05:07", the send stamp

}  // namespace sokuho
