#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <QFile>

namespace sokuho {

std::optional<FileStamp> fileStamp(const QString& localPath) {
    if (localPath.isEmpty()) return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(localPath).constData(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<qint64>(st.st_size),
                     static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                     static_cast<quint64>(st.st_ino)};
}

}  // namespace sokuho
