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
    const QByteArray name = QFile::encodeName(localPath);
    // Looked at before it is opened, so that nothing but a regular file is ever opened: opening
    // a device may act on it (a terminal, a tape).
    struct stat st {};
    if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // The name may stand for something else by the time it is opened: without blocking, so
    // that a pipe put there meanwhile does not wait for a writer, and looked at again.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // O_NONBLOCK stays: on a regular file it changes nothing.
    handle_ = fd;
    openedSize_ = static_cast<qint64>(st.st_size);
}

SharedReadFile::~SharedReadFile() {
    if (isOpen()) ::close(static_cast<int>(handle_));
}

qint64 SharedReadFile::readSome(char* into, qint64 size) {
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

}  // namespace sokuho
