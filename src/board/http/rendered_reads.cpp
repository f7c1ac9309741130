#include "board/http/rendered_reads.h"

namespace sokuho::board {

std::optional<WebFile> RenderedReads::find(const QByteArray& path, long long version,
                                           const Render& render) {
    if (version != version_) {
        held_.clear();
        version_ = version;
    }
    if (const auto it = held_.constFind(path); it != held_.constEnd()) return *it;
    std::optional<WebFile> made = render();
    if (!made) return std::nullopt;
    // Compressed here, once per version, for every viewer that takes gzip.
    finishFile(*made);
    held_.insert(path, *made);
    return made;
}

}  // namespace sokuho::board
