#pragma once
// The follower's memory on disk, so that a restart in the middle of a race resumes where the
// server's knowledge ends instead of sending every delivered line again. One small file per
// followed log in the program's state folder (platform/state_folder.h), named after a
// fingerprint of the log's path: the path comes from outside and never becomes a file name.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sokuho {

struct FollowCheckpoint {
    QString logPath;                          // the followed file, absolute
    std::vector<std::uint64_t> fingerprints;  // of the delivered lines, by index
    std::string learnedUrl;                   // the status script URL learned (CP932), or empty
};

// The folder of the checkpoints: the state folder.
QString checkpointFolder();

// The checkpoint of a log, or nothing when there is none or it cannot be read whole.
std::optional<FollowCheckpoint> loadCheckpoint(const QString& logPath);

// Replaces the log's checkpoint atomically (a temporary file renamed over the old one), so that
// a power cut leaves the old or the new one, never half of one. The reason when it failed.
std::optional<QString> saveCheckpoint(const FollowCheckpoint& checkpoint);

}  // namespace sokuho
