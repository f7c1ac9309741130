#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/file_sync.h"

namespace sokuho {

namespace {

// fsync of any descriptor puts the whole file's written data down, whoever wrote it.
void syncPath(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

void syncFile(const QString& localPath) {
    syncPath(localPath);
}

void syncReplacedFile(const QString& localPath) {
    syncPath(localPath);
    // A name lives in its folder: the rename is down once the folder is.
    syncPath(QFileInfo(localPath).absolutePath());
}

}  // namespace sokuho
