/*
 * Stamps a file from a single stat call, which follows symbolic links; an empty path or a failed
 * call gives no stamp.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <QFile>

namespace sokuho {

std::optional<FileStamp> fileStamp(const QString& localPath) {
    if (localPath.isEmpty()) return std::nullopt;
    struct stat st {};
    if (::stat(QFile::encodeName(localPath).constData(), &st) != 0) return std::nullopt;
    const auto ns = [](const timespec& t) {
        // Widened before the multiplication: 2 s and 5 ns give 2'000'000'005.
        return static_cast<qint64>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return FileStamp{static_cast<qint64>(st.st_size), ns(st.st_mtim), ns(st.st_ctim),
                     static_cast<quint64>(st.st_ino)};
}

}  // namespace sokuho
