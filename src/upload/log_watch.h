#pragma once
// A watch on the followed file, so that a line is sent as soon as it becomes sendable instead of
// at the next timer tick. The timer stays as the safety net: a watch can be lost (the file
// replaced, its folder remounted), so the follower hands the path over again at every tick.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <functional>

namespace sokuho {

class LogWatch {
public:
    virtual ~LogWatch() = default;
    // Watches `localPath`, and nothing else, from now on; an empty path watches nothing. A path
    // that is watched already costs nothing.
    virtual void watch(const QString& localPath) = 0;
};

// The watch on the file system (inotify on Linux). `onChange` runs from the event loop.
class FileSystemLogWatch final : public QObject, public LogWatch {
    Q_OBJECT
public:
    explicit FileSystemLogWatch(std::function<void()> onChange);
    void watch(const QString& localPath) override;

private:
    void changed(const QString& path);

    QFileSystemWatcher watcher_;
    QString path_;
    std::function<void()> onChange_;
};

}  // namespace sokuho
