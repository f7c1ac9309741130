#include "platform/shared_read_file.h"

#include <algorithm>

namespace sokuho {

qint64 SharedReadFile::read(char* into, qint64 size) {
    const qint64 got = readSome(into, size);
    if (got > 0) position_ += got;
    return got;
}

std::optional<QByteArray> SharedReadFile::readAll() {
    if (!isOpen()) return std::nullopt;
    const qint64 bound = openedSize_ + kGrowthMargin;
    // Room for the file as it is now and a little more, so that a file that does not grow in
    // the meantime is read in one call and its end found by the next.
    constexpr qint64 kMore = 4096;
    const qint64 left = std::max<qint64>(bound - position_, 0);
    QByteArray bytes(std::min(std::max<qint64>(openedSize_ - position_, 0) + kMore, left),
                     Qt::Uninitialized);
    qint64 have = 0;
    while (have < left) {
        if (have == bytes.size()) bytes.resize(std::min(bytes.size() * 2, left));
        const qint64 got = read(bytes.data() + have, bytes.size() - have);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        have += got;
    }
    bytes.truncate(have);
    return bytes;
}

}  // namespace sokuho
