/*
 * Decides whether a body and a client suit gzip, and makes the compressed form and its entity tag.
 * acceptsGzip splits the header into elements, and elementWeight and weight turn each q into an
 * integer from 0 to 1000, so no floating point is involved. The functions share no state.
 */
#include "board/http/content_encoding.h"

#include <zlib.h>

#include <QList>
#include <limits>
#include <optional>

namespace sokuho::board {

namespace {

// A qvalue in thousandths: "0", "0.5", "1.000"; nothing for anything else.
std::optional<int> weight(QByteArrayView text) {
    if (text.isEmpty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
    int thousandths = text[0] == '1' ? 1000 : 0;
    if (text.size() == 1) return thousandths;
    // Five characters at most means three decimals at most: "0.25" gives 200 + 50 = 250. "1.001"
    // passes here and is turned away by the range check below.
    if (text[1] != '.' || text.size() > 5) return std::nullopt;
    int scale = 100;
    for (const char c : text.sliced(2)) {
        if (c < '0' || c > '9') return std::nullopt;
        thousandths += (c - '0') * scale;
        scale /= 10;
    }
    if (thousandths > 1000) return std::nullopt;
    return thousandths;
}

// The weight of one element of the list ("gzip;q=0.5"): 1000 without a q; nothing when the q
// cannot be read, so that a garbled element admits nothing.
std::optional<int> elementWeight(const QList<QByteArray>& parameters) {
    int w = 1000;
    for (const QByteArray& parameter : parameters) {
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0) continue;
        if (parameter.first(equals).trimmed().compare("q", Qt::CaseInsensitive) != 0) continue;
        const auto q = weight(parameter.sliced(equals + 1).trimmed());
        if (!q) return std::nullopt;
        w = *q;
    }
    return w;
}

}  // namespace

bool compressibleType(QByteArrayView contentType) {
    // Parameters are cut off first, so "text/html; charset=utf-8" compares as "text/html".
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArrayView type =
        (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed();
    for (const QByteArrayView kind :
         {"application/json", "text/csv", "text/html", "text/css", "text/javascript"})
        if (type.compare(kind, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QByteArray gzipped(QByteArrayView body) {
    // Keeps the input size, and the somewhat larger output bound, within zlib's uInt counters. An
    // empty result means failure, since even an empty body has a gzip header and trailer.
    if (body.size() > qsizetype(std::numeric_limits<uInt>::max() / 2)) return {};
    z_stream z{};
    // 16 over the window bits: the gzip wrapper rather than zlib's own.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound gives the worst-case size, so a single deflate call with Z_FINISH can complete
    // the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(body.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int done = deflate(&z, Z_FINISH);
    const qsizetype size = qsizetype(z.total_out);
    deflateEnd(&z);
    if (done != Z_STREAM_END) return {};
    out.truncate(size);
    return out;
}

bool acceptsGzip(QByteArrayView acceptEncoding) {
    std::optional<int> named;  // the best weight given to gzip by name
    std::optional<int> any;    // the weight of "*"
    for (const QByteArray& element : acceptEncoding.toByteArray().split(',')) {
        QList<QByteArray> parts = element.split(';');
        const QByteArray coding = parts.takeFirst().trimmed().toLower();
        if (coding.isEmpty()) continue;
        const auto w = elementWeight(parts);
        // An unreadable weight counts as 0, and the best of several mentions wins.
        if (coding == "gzip" || coding == "x-gzip")
            named = std::max(named.value_or(0), w.value_or(0));
        else if (coding == "*")
            any = w.value_or(0);
    }
    // A named gzip overrides the wildcard: "gzip;q=0, *" is refused, while "br, *;q=0.1" is
    // accepted.
    if (named) return *named > 0;
    return any.value_or(0) > 0;
}

QByteArray gzipEntityTag(const QByteArray& plainTag) {
    // A tag without a closing quote just gets the suffix at its end.
    if (!plainTag.endsWith('"')) return plainTag + "-gz";
    return plainTag.first(plainTag.size() - 1) + "-gz\"";
}

}  // namespace sokuho::board
