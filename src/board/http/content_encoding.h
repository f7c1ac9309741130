#pragma once
// Answers in gzip for the clients that take it: the text kinds (JSON, CSV, HTML, CSS,
// JavaScript) over about a kilobyte, compressed once when the body is made (at start for the
// page's files, once per version for the API's answers) and never once per request. Each form
// has an entity tag of its own, the gzip one the plain one with "-gz" inside the quotes, so that
// a cache never takes one form for the other.

#include <QByteArray>
#include <QByteArrayView>

namespace sokuho::board {

// Below this a body is sent as it is: compressing saves less than the header costs.
inline constexpr qsizetype kSmallestCompressed = 1024;

// Whether answers of this Content-Type are ever compressed (and so vary by Accept-Encoding).
bool compressibleType(QByteArrayView contentType);

// The body in gzip format.
QByteArray gzipped(QByteArrayView body);

// Whether an Accept-Encoding header's value admits gzip: listed (or "x-gzip", or "*" when gzip
// is not named) with a weight above zero. An empty or missing header admits none.
bool acceptsGzip(QByteArrayView acceptEncoding);

// `"tag"` -> `"tag-gz"`, and the weak form likewise.
QByteArray gzipEntityTag(const QByteArray& plainTag);

}  // namespace sokuho::board
