#pragma once
// The follower's memory of the followed log: what reached the server there, line by line
// (DeliveredLines), so that a line corrected in place or a log replaced under the same name is
// sent again where it differs and nowhere else. It is kept in a checkpoint on disk, so that
// choosing the same log after a restart can go on where the server's knowledge ends.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "upload/delivered_lines.h"

namespace sokuho {

class Clock;

class FollowMemory {
public:
    explicit FollowMemory(const Clock& clock) : clock_(clock) {}

    // The log at `localPath` is followed from now on, with nothing delivered yet; its checkpoint
    // is written there. Whatever the memory held before is dropped, unsaved or not.
    void start(const QString& localPath);

    // What the followed log's checkpoint lets the follower go on from.
    struct Resume {
        DeliveredLines delivered;  // the leading lines of the file, as delivered before
        std::string learnedUrl;    // the status script URL learned then, or empty
    };
    // When the leading lines of `content` (the followed file as just read) were delivered
    // before, per the checkpoint: those lines. Nothing when there is no checkpoint, it cannot be
    // read, or not even the first line matches.
    std::optional<Resume> resumable(const QByteArray& content) const;
    // Takes the lines of a resumable() over as delivered.
    void resume(Resume resume) { delivered_ = std::move(resume.delivered); }

    // The line at `index` reached the server (or was passed over on purpose) as it stands.
    void record(std::size_t index, std::string_view line);

    // See DeliveredLines::nextDue.
    std::size_t nextDue(const std::vector<std::string_view>& lines, std::size_t sendable,
                        std::size_t from) const {
        return delivered_.nextDue(lines, sendable, from);
    }

    // Writes what is not on disk yet, with the learned status script URL. A failure is told only
    // when it is news (the save before it succeeded): its reason, for the operator to read. The
    // follow goes on regardless: the memory still holds in this run, only a restart would lose it.
    std::optional<QString> save(const std::string& learnedUrl);
    // The same after a delivered line, but at most every 250 ms: a line takes a second or more
    // at the protocol's pace, and only a catch-up without pauses (a benchmark, a test) would
    // otherwise write the whole memory for each of thousands of lines. What waits is written by
    // the next save().
    std::optional<QString> saveSoon(const std::string& learnedUrl);

private:
    const Clock& clock_;
    DeliveredLines delivered_;
    QString path_;  // the followed log; empty: none
    bool unsaved_ = false;
    bool failureTold_ = false;
    QDateTime lastSave_;
};

}  // namespace sokuho
