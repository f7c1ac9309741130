#include "platform/shared_read_file.h"

#include <algorithm>

namespace sokuho {

std::optional<QByteArray> SharedReadFile::readAll() {
    if (!isOpen()) return std::nullopt;
    // Room for the file as it is now and a little more, so that a file that does not grow in
    // the meantime is read in one call and its end found by the next.
    constexpr qint64 kMore = 4096;
    QByteArray bytes(std::max<qint64>(size(), 0) + kMore, Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) bytes.resize(bytes.size() * 2);
        const qint64 got = read(bytes.data() + have, bytes.size() - have);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        have += got;
    }
    bytes.truncate(have);
    return bytes;
}

}  // namespace sokuho
