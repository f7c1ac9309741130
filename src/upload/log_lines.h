#pragma once
// Reading a web log file and cutting it into lines. The follower re-reads the whole file each
// tick, so both stay cheap: one read, and lines as views into that one buffer.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace sokuho {

// The most a web log may hold to be read. A report line takes some 110 bytes, so even a day of
// races with thousands of reports stays within a few MB; a file past this is no race's log
// (another file chosen, or something that grows without end) and reading it would only fill the
// memory: the raw log view alone holds some 25 bytes of memory per byte of log.
inline constexpr qint64 kMostLogFileBytes = 64 * 1024 * 1024;

// The whole file at a local path in one read, or nothing when it cannot be opened or read: when
// it is no regular file (a folder, a pipe, a device), or holds more than kMostLogFileBytes, which
// `tooLarge` then tells. The file is open only for the read, and the timing application may go on
// writing, renaming or deleting it meanwhile (platform/shared_read_file.h).
std::optional<QByteArray> readLogFile(const QString& localPath, bool* tooLarge = nullptr);

// Whether the file at a local path holds exactly `expected`, found without reading it whole into
// memory: it is compared piece by piece and the look ends at the first difference. False too when
// the file cannot be opened or read.
bool logFileHolds(const QString& localPath, const QByteArray& expected);

// Cuts `text` into lines at CR, LF and CR LF; a break at the very end makes no empty last line.
// `lines` is cleared first and keeps its capacity, so a caller that reuses it allocates once.
void splitLines(std::string_view text, std::vector<std::string_view>& lines);

// Convenience form for callers that need the lines only once.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace sokuho
