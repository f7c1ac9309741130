#pragma once
// What a look at a file tells without reading it: enough to see that it has not changed.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace sokuho {

struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;  // nanoseconds since the epoch, as the file system keeps them
    qint64 changedNs = 0;   // the status change time: moved by every write, set back by none
    // Which file it is: a file replaced under its name has another number. The number counts
    // within its volume (an inode and the device; the file index and the volume serial).
    quint64 fileId = 0;
    quint64 volume = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `localPath`, from one look at the file system and with no time zone
// involved (a local time would look the zone up at every call); nothing when there is no such
// file. It never keeps the file open, and never stops another program writing, renaming or
// deleting it.
std::optional<FileStamp> fileStamp(const QString& localPath);

// Whether the file lies on a file system of this machine, whose stamps change the moment the
// file does. A network file system (a network drive) may show stamps cached for up to a minute,
// and a file system in user space whatever it likes. False when there is no such file.
bool onLocalFileSystem(const QString& localPath);

}  // namespace sokuho
