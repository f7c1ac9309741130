#pragma once
// A file read while another program keeps writing it: the timing application appends to its
// web log, and may rename, replace or delete it at any moment. The file is opened for one read
// and closed as soon as the object goes, and while it is open it shares reading, writing,
// renaming and deletion, so the writer is never refused (on Windows a file opened without those
// shares refuses them; Qt's QFile does not share deletion there).
//
// Only a regular file on a disk opens. Whatever else may stand under the name (a folder, a named
// pipe, a device, also behind a symbolic link) does not, and is never waited on: opening a pipe
// that nobody writes would wait for good, and a device such as /dev/zero never ends.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace sokuho {

class SharedReadFile {
public:
    // How far readAll() reads past the size the file had when it was opened: a writer that
    // appends while the read runs adds a few lines at most, and what comes later is read by the
    // next read of the file.
    static constexpr qint64 kGrowthMargin = 64 * 1024;

    // Opens the file for reading; isOpen() tells whether that worked (a regular file only).
    explicit SharedReadFile(const QString& localPath);
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;

    bool isOpen() const { return handle_ != kClosed; }

    // The file's size when it was opened; -1 when it is not open.
    qint64 openedSize() const { return openedSize_; }

    // Up to `size` bytes into `into`, on from where the last read ended: how many were read, 0 at
    // the end of the file, -1 on an error or when the file is not open.
    qint64 read(char* into, qint64 size);

    // The rest of the file up to its end as it is at the time, but not past openedSize() plus
    // kGrowthMargin from its start; nothing on an error or when the file is not open.
    std::optional<QByteArray> readAll();

private:
    // The system's read, for read() to count.
    qint64 readSome(char* into, qint64 size);

    static constexpr std::intptr_t kClosed = -1;  // no descriptor, and no handle either
    std::intptr_t handle_ = kClosed;
    qint64 openedSize_ = -1;
    qint64 position_ = 0;  // bytes read so far
};

}  // namespace sokuho
