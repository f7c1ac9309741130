#include "upload/log_lines.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/shared_read_file.h"

namespace sokuho {

std::optional<QByteArray> readLogFile(const QString& localPath, bool* tooLarge) {
    SharedReadFile file(localPath);
    const bool over = file.openedSize() > kMostLogFileBytes;
    if (tooLarge) *tooLarge = over;
    if (over) return std::nullopt;
    // readAll tells an empty file from a failed read (an I/O error).
    return file.readAll();
}

bool logFileHolds(const QString& localPath, const QByteArray& expected) {
    SharedReadFile file(localPath);
    if (!file.isOpen()) return false;
    // The pieces go straight into the buffer below instead of through a copy the size of the
    // file. Pieces of 256 kB take a quarter less time than 64 kB ones here (fewer calls), and
    // the buffer still stays in the cache between the read and the comparison.
    constexpr qint64 kPiece = 256 * 1024;
    const std::unique_ptr<char[]> piece(new char[kPiece]);
    qint64 at = 0;
    for (;;) {
        const qint64 got = file.read(piece.get(), kPiece);
        if (got < 0) return false;
        if (got == 0) return at == expected.size();
        if (got > expected.size() - at ||
            std::memcmp(piece.get(), expected.constData() + at, static_cast<size_t>(got)) != 0)
            return false;
        at += got;
    }
}

namespace {

// Position of the next `c` at or after `from`, or `size` when there is none.
size_t next(const char* data, size_t size, size_t from, char c) {
    if (from >= size) return size;
    const void* hit = std::memchr(data + from, c, size - from);
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
}

}  // namespace

void splitLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    const char* data = text.data();
    const size_t size = text.size();
    // memchr finds the breaks far faster than a byte loop; each kind of break is searched for
    // again only once the cursor has passed the last one found, so every byte is scanned once
    // per kind.
    size_t cr = next(data, size, 0, '\r');
    size_t lf = next(data, size, 0, '\n');
    size_t at = 0;
    while (at < size) {
        const size_t brk = std::min(cr, lf);
        lines.emplace_back(data + at, brk - at);
        if (brk == size) break;
        at = brk + 1;
        if (brk == cr && at < size && data[at] == '\n') ++at;
        if (cr < at) cr = next(data, size, at, '\r');
        if (lf < at) lf = next(data, size, at, '\n');
    }
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    splitLines(text, lines);
    return lines;
}

}  // namespace sokuho
