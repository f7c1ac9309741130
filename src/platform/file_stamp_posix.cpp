/*
 * Asks the system about a path in two separate ways: stat gives the file's stamp, statfs the kind
 * of file system it lies on. Both follow symbolic links, and a failed call gives no stamp or
 * false.
 */
#include <sys/stat.h>
#include <sys/vfs.h>

#include <QFile>
#include <algorithm>
#include <array>

#include "platform/file_stamp.h"

namespace sokuho {

std::optional<FileStamp> fileStamp(const QString& localPath) {
    if (localPath.isEmpty()) return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(localPath).constData(), &st) != 0) return std::nullopt;
    const auto ns = [](const decltype(st.st_mtim)& t) {
        return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return FileStamp{static_cast<qint64>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
                     static_cast<quint64>(st.st_ino), static_cast<quint64>(st.st_dev)};
}

bool onLocalFileSystem(const QString& localPath) {
    struct statfs fs {};
    if (localPath.isEmpty() || ::statfs(QFile::encodeName(localPath).constData(), &fs) != 0)
        return false;
    // The file systems' magic numbers: NFS, SMB, CIFS, SMB2, FUSE, 9P, Ceph, AFS, Coda, NCP.
    constexpr std::array<unsigned long, 10> kRemote = {
        0x6969,     0x517B,     0xFF534D42, 0xFE534D42, 0x65735546,
        0x01021997, 0x00C36400, 0x5346414F, 0x73757245, 0x564C};
    // The type may be a signed field, where 0xFF534D42 would widen with its upper bits set; the
    // mask cuts it back to 32 bits so it matches the list. A type not listed counts as local.
    return std::find(kRemote.begin(), kRemote.end(),
                     static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFUL) == kRemote.end();
}

}  // namespace sokuho
