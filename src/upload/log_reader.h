#pragma once
// The follower's look at its file each tick: the whole file is read again, unless its stamp shows
// it as it was when last read. A rewrite of the same size within the time stamps' resolution
// looks unchanged, so a look now and then compares the file with the last read all the same:
// every 10th, and every 120th once the stamp has settled (see settleStamp()). Only a difference
// makes it read the file whole.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/file_stamp.h"

namespace sokuho {

class Clock;

// What one look found.
struct LogLook {
    bool readable = true;  // false: the file could not be opened or read; the text is as it was
    bool read = false;     // the file was read whole by this look, not only looked at
    bool changed = false;  // the text differs from the one before this look
    // Unreadable because the file holds more than a log may (see kMostLogFileBytes): set by the
    // first such look only, so that it is told once, not at every tick.
    bool newlyTooLarge = false;
};

class LogReader {
public:
    explicit LogReader(const Clock& clock) : clock_(clock) {}

    // Looks at the file at `localPath`; an empty path is no file, and no text. The stamp is taken
    // before the read: a change that comes during it shows in the next look.
    LogLook look(const QString& localPath);

    // The file's bytes as last read. A read equal to it keeps this very buffer, so that whoever
    // shares it (the lines cut from it, the raw log view) can tell it unchanged without comparing.
    const QByteArray& text() const { return text_; }

    // A change notice came: the next look reads, whatever the stamp says.
    void noticeChange() { changeNoticed_ = true; }
    // Another file is followed (possibly under the same name): the next look reads.
    void forgetStamp() {
        statPath_.clear();
        tooLarge_ = false;
    }

    // How many times the file was read or compared with the last read.
    std::uint64_t reads() const { return reads_; }
    // Where the reader looks at a file; tests stand in file systems with coarse stamps.
    using StampSource = std::function<std::optional<FileStamp>(const QString& localPath)>;
    void setStampSource(StampSource source) { stamps_ = std::move(source); }

private:
    void settleStamp();

    const Clock& clock_;
    QByteArray text_;
    bool changeNoticed_ = false;
    QString statPath_;  // the file last read; empty: none, or the next look must read
    std::optional<FileStamp> statStamp_;
    QDateTime statSince_;        // when the last read saw statStamp_
    bool statLocal_ = false;     // statPath_ is on a file system of this machine
    bool stampSettled_ = false;  // see settleStamp()
    StampSource stamps_ = fileStamp;
    int readsSkipped_ = 0;
    bool tooLarge_ = false;  // the last look found the file too large
    std::uint64_t reads_ = 0;
};

}  // namespace sokuho
