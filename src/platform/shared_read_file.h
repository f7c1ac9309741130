#pragma once
// A file read while another program keeps writing it: the timing application appends to its
// web log, and may rename, replace or delete it at any moment. The file is opened for one read
// and closed as soon as the object goes, and while it is open it shares reading, writing,
// renaming and deletion, so the writer is never refused (on Windows a file opened without those
// shares refuses them; Qt's QFile does not share deletion there).

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <optional>

namespace sokuho {

class SharedReadFile {
public:
    // Opens the file for reading; isOpen() tells whether that worked. A folder is no file: it
    // may open, but reading it fails.
    explicit SharedReadFile(const QString& localPath);
    ~SharedReadFile();
    SharedReadFile(const SharedReadFile&) = delete;
    SharedReadFile& operator=(const SharedReadFile&) = delete;

    bool isOpen() const { return handle_ != kClosed; }

    // Up to `size` bytes into `into`, on from where the last read ended: how many were read, 0 at
    // the end of the file, -1 on an error or when the file is not open.
    qint64 read(char* into, qint64 size);

    // The rest of the file up to its end as it is at the time, or nothing on an error or when the
    // file is not open.
    std::optional<QByteArray> readAll();

private:
    // The file's size when asked, to read it in one piece; -1 when it cannot be told.
    qint64 size() const;

    static constexpr std::intptr_t kClosed = -1;  // no descriptor, and no handle either
    std::intptr_t handle_ = kClosed;
};

}  // namespace sokuho
