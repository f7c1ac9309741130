#include "upload/log_reader.h"

#include "platform/services.h"
#include "upload/log_lines.h"

namespace sokuho {

LogLook LogReader::look(const QString& localPath) {
    if (localPath.isEmpty()) {
        const bool hadText = !text_.isEmpty();
        text_ = QByteArray();
        statPath_.clear();
        return {true, false, hadText};
    }
    const std::optional<FileStamp> stamp = stamps_(localPath);
    const bool looksUnchanged =
        !changeNoticed_ && stamp && localPath == statPath_ && stamp == statStamp_;
    if (looksUnchanged) {
        if (readsSkipped_ < (stampSettled_ ? 119 : 9)) {
            ++readsSkipped_;
            return {};
        }
        ++reads_;
        if (logFileHolds(localPath, text_)) {
            settleStamp();
            readsSkipped_ = 0;
            return {};
        }
    }

    changeNoticed_ = false;
    bool tooLarge = false;
    std::optional<QByteArray> read = readLogFile(localPath, &tooLarge);
    const bool newlyTooLarge = tooLarge && !tooLarge_;
    tooLarge_ = tooLarge;
    if (!read) {
        // Usually the timing application holds the file for a moment: the next look tries again.
        statPath_.clear();
        return {false, false, false, newlyTooLarge};
    }
    if (!looksUnchanged) ++reads_;  // else the comparison that found the difference counted
    readsSkipped_ = 0;
    statPath_ = localPath;
    statStamp_ = stamp;
    statSince_ = clock_.now();
    statLocal_ = onLocalFileSystem(localPath);
    stampSettled_ = false;
    if (*read == text_) return {true, true, false};
    text_ = std::move(*read);
    return {true, true, true};
}

// The change time moves with every write and no program can set it back, so a change that keeps
// the stamp comes within the time stamps' resolution of the change that set it: 2 s at the
// coarsest (FAT). A comparison that finds the file as read 2 s or more after the stamp was first
// seen therefore leaves nothing for the next ones to find while the stamp stays; from then on
// every 120th look compares (a minute), for file systems that keep no change time. Stamps that
// a network file system shows may be old, so there every 10th look goes on comparing.
void LogReader::settleStamp() {
    constexpr qint64 kCoarsestStampMs = 2000;
    if (!stampSettled_ && statLocal_ && statSince_.msecsTo(clock_.now()) >= kCoarsestStampMs)
        stampSettled_ = true;
}

}  // namespace sokuho
