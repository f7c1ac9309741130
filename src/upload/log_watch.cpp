#include "upload/log_watch.h"

#include <QFileInfo>

namespace sokuho {

FileSystemLogWatch::FileSystemLogWatch(std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileSystemLogWatch::changed);
}

void FileSystemLogWatch::watch(const QString& localPath) {
    if (localPath != path_) {
        if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
        path_ = localPath;
    }
    if (path_.isEmpty() || watcher_.files().contains(path_)) return;
    // A missing file cannot be watched yet; the next tick tries again.
    if (QFileInfo::exists(path_)) watcher_.addPath(path_);
}

void FileSystemLogWatch::changed(const QString& path) {
    if (path != path_) return;
    // A file replaced under its name drops out of the watch with its old inode; the new one is
    // watched at once rather than from the next tick.
    watch(path_);
    if (onChange_) onChange_();
}

}  // namespace sokuho
