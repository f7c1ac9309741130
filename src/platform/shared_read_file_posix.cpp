#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/shared_read_file.h"

namespace sokuho {

// A POSIX system has no share modes: an open file never stands in another program's way.
SharedReadFile::SharedReadFile(const QString& localPath) {
    if (localPath.isEmpty()) return;
    int fd;
    do {
        fd = ::open(QFile::encodeName(localPath).constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) handle_ = fd;
}

SharedReadFile::~SharedReadFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

qint64 SharedReadFile::read(char* into, qint64 size) {
    if (!isOpen() || size < 0) return -1;
    // One call reads at most this much on Linux anyway.
    constexpr qint64 kMaxRead = 0x7FFFF000;
    for (;;) {
        const ssize_t got =
            ::read(static_cast<int>(handle_), into, static_cast<size_t>(std::min(size, kMaxRead)));
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

qint64 SharedReadFile::size() const {
    struct stat st {};
    if (!isOpen() || ::fstat(static_cast<int>(handle_), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<qint64>(st.st_size);
}

}  // namespace sokuho
