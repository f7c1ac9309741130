/*
 * Ties the in-memory record of delivered lines to its checkpoint on disk. start() picks the log,
 * record() marks the memory unsaved, and save() or saveSoon() writes it out. resumable() only
 * reads, so nothing changes until its result is handed to resume().
 */
#include "upload/follow_memory.h"

#include "platform/services.h"
#include "upload/follow_checkpoint.h"
#include "upload/log_lines.h"

namespace sokuho {

void FollowMemory::start(const QString& localPath) {
    delivered_.clear();
    path_ = localPath;
    unsaved_ = false;
    failureTold_ = false;
}

std::optional<FollowMemory::Resume> FollowMemory::resumable(const QByteArray& content) const {
    if (path_.isEmpty()) return std::nullopt;
    std::optional<FollowCheckpoint> checkpoint = loadCheckpoint(path_);
    if (!checkpoint) return std::nullopt;
    Resume resume;
    resume.delivered.assign(std::move(checkpoint->fingerprints));
    const std::size_t matching = resume.delivered.matchingPrefix(
        splitLines(std::string_view(content.constData(), static_cast<size_t>(content.size()))));
    if (matching == 0) return std::nullopt;
    // Fingerprints from the first mismatch on are dropped, so those lines become due again.
    resume.delivered.keepFirst(matching);
    resume.learnedUrl = std::move(checkpoint->learnedUrl);
    return resume;
}

void FollowMemory::record(std::size_t index, std::string_view line) {
    delivered_.record(index, line);
    unsaved_ = true;
}

std::optional<QString> FollowMemory::saveSoon(const std::string& learnedUrl) {
    if (lastSave_.isValid() && lastSave_.msecsTo(clock_.now()) < 250) return std::nullopt;
    return save(learnedUrl);
}

std::optional<QString> FollowMemory::save(const std::string& learnedUrl) {
    if (!unsaved_ || path_.isEmpty()) return std::nullopt;
    // Set before the attempt, so failed saves are held to the 250 ms pace of saveSoon() too.
    lastSave_ = clock_.now();
    std::optional<QString> failure = saveCheckpoint({path_, delivered_.fingerprints(), learnedUrl});
    if (!failure) {
        unsaved_ = false;
        failureTold_ = false;
        return std::nullopt;
    }
    if (failureTold_) return std::nullopt;
    // unsaved_ stays true, so the next save() tries again, silently until one succeeds.
    failureTold_ = true;
    return failure;
}

}  // namespace sokuho
