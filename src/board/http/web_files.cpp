/*
 * Loads a folder tree into memory once, in the constructor, and answers requests from that table.
 * The constructor's order matters: read the files, digest them into the prefix, rewrite the pages
 * to use it, then compute tags and gzip forms from the final bytes. Afterwards find, versioned and
 * paths only read the table. taggedAnswer turns a WebFile into a 304, a gzip answer or a plain
 * one, according to the request's headers.
 */
#include "board/http/web_files.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "board/http/content_encoding.h"

namespace sokuho::board {

QByteArray entityTag(const QByteArray& body) {
    return '"' + QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(24) + '"';
}

QByteArray contentTypeFor(const QString& fileName) {
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("html"), "text/html; charset=utf-8"},
        {QStringLiteral("js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("css"), "text/css; charset=utf-8"},
        {QStringLiteral("json"), "application/json; charset=utf-8"},
        {QStringLiteral("txt"), "text/plain; charset=utf-8"},
        {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("png"), "image/png"},
        {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("woff2"), "font/woff2"},
        {QStringLiteral("webmanifest"), "application/manifest+json"},
    };
    // Only what follows the last dot counts, in lower case: "app.min.JS" gives "js". Without a dot
    // the suffix is empty, which the table lacks, so the default type is used.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(suffix, "application/octet-stream");
}

// A tag already set is kept, so a caller that changes the bytes must empty it first. The gzip form
// and its tag are cleared before the early returns, so none of them leaves a form made from
// earlier bytes.
void finishFile(WebFile& file) {
    if (file.etag.isEmpty()) file.etag = entityTag(file.bytes);
    file.gzip.clear();
    file.gzipEtag.clear();
    if (file.bytes.size() < kSmallestCompressed || !compressibleType(file.contentType)) return;
    QByteArray packed = gzipped(file.bytes);
    if (packed.isEmpty() || packed.size() >= file.bytes.size()) return;
    file.gzip = std::move(packed);
    file.gzipEtag = gzipEntityTag(file.etag);
}

namespace {

// Whether an If-None-Match value names this tag (weakly compared, as for a GET), or is "*".
bool holds(const QByteArray& ifNoneMatch, const QByteArray& etag) {
    // The tags entityTag makes are hex digits in quotes, without commas, so cutting the list at
    // commas leaves them whole.
    for (const QByteArray& tag : ifNoneMatch.split(',')) {
        const QByteArray t = tag.trimmed();
        if (!t.isEmpty() && (t == etag || t == "W/" + etag || t == "*")) return true;
    }
    return false;
}

}  // namespace

Answer taggedAnswer(const HttpRequest& request, const WebFile& file, const QByteArray& caching) {
    const QByteArray etag = file.etag.isEmpty() ? entityTag(file.bytes) : file.etag;
    const bool gzip = !file.gzip.isEmpty() && acceptsGzip(request.header("Accept-Encoding"));
    const auto headers = [&](const QByteArray& tag) {
        Headers h{{"ETag", tag}, {"Cache-Control", caching}};
        if (compressibleType(file.contentType))
            h.append(qMakePair(QByteArray("Vary"), QByteArray("Accept-Encoding")));
        return h;
    };
    const QByteArray held = request.header("If-None-Match");
    // The plain form serves any client, so a client (or a cache) that holds it may keep it; the
    // gzip form only one that takes gzip. The 304 names the form that is held.
    if (gzip && holds(held, file.gzipEtag))
        return Answer{Status::NotModified, file.contentType, {}, headers(file.gzipEtag)};
    if (holds(held, etag)) return Answer{Status::NotModified, file.contentType, {}, headers(etag)};
    if (!gzip) return Answer{Status::Ok, file.contentType, file.bytes, headers(etag)};
    // The compressed bytes go out under their own tag, so that a later If-None-Match tells the two
    // forms apart.
    Headers h = headers(file.gzipEtag);
    h.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    return Answer{Status::Ok, file.contentType, file.gzip, h};
}

WebFiles::WebFiles(const QString& root) {
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        WebFile web;
        web.bytes = file.readAll();
        web.contentType = contentTypeFor(path);
        // The extra 1 skips the slash after root, so root is given without a trailing one:
        // ":/web/img/logo.png" is kept as "img/logo.png".
        files_.insert(path.mid(root.size() + 1), web);
    }
    // The digest of every name and its bytes, in the order of the names.
    QStringList names = files_.keys();
    // A QHash has no dependable order from one process to the next, and the same files must give
    // the same digest.
    std::sort(names.begin(), names.end());
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const QString& name : names) {
        const QByteArray n = name.toUtf8();
        const QByteArray& bytes = files_[name].bytes;
        // Each name and body follows its own length, so that bytes cannot shift between them
        // unnoticed: a file a.js holding "hi" adds "4:a.js2:hi".
        all.addData(QByteArray::number(n.size()) + ':' + n + QByteArray::number(bytes.size()) +
                    ':');
        all.addData(bytes);
    }
    // Taken from the files as read, before the pages are rewritten, since the pages will contain
    // the prefix themselves.
    prefix_ = QStringLiteral("/v/") + QString::fromLatin1(all.result().toHex().left(16)) + '/';
    for (auto it = files_.begin(); it != files_.end(); ++it) {
        // Rewriting comes before finishFile, or the page's tag and gzip form would belong to the
        // old bytes.
        if (it.key().endsWith(QLatin1String(".html"))) nameByPrefix(it.value());
        finishFile(it.value());
    }
}

void WebFiles::nameByPrefix(WebFile& page) const {
    // In each tag, the href and src attributes, quoted either way, that name one of the files:
    // "app.js", "./app.js" (kept relative, as the page may be served below a path) or
    // "/app.js". Not the pages (a link to a page is to its plain name) nor the service worker.
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z][^>]*>"));
    // The white space required before the name keeps out attributes such as data-src; \1 asks for
    // the same quote at both ends.
    static const QRegularExpression attribute(
        QStringLiteral(R"(\s(?:href|src)\s*=\s*(["'])([^"'<>]*)\1)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromUtf8(page.bytes);
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& t : tag.globalMatch(text)) {
        const QStringView inTag = QStringView(text).sliced(t.capturedStart(), t.capturedLength());
        for (const QRegularExpressionMatch& a : attribute.globalMatch(inTag)) {
            const QString value = a.captured(2);
            const bool absolute = value.startsWith(QLatin1Char('/'));
            const QString name = absolute                                ? value.mid(1)
                                 : value.startsWith(QLatin1String("./")) ? value.mid(2)
                                                                         : value;
            if (!files_.contains(name) || name.endsWith(QLatin1String(".html")) ||
                name == QLatin1String("sw.js"))
                continue;
            // The match is relative to the tag, so the tag's own offset is added. Only the value
            // is replaced; the text since the last replacement is copied unchanged.
            const qsizetype start = t.capturedStart() + a.capturedStart(2);
            out += QStringView(text).sliced(at, start - at);
            // With a prefix of "/v/12ab/", "/app.js" becomes "/v/12ab/app.js" and "./app.js"
            // becomes "v/12ab/app.js".
            out += (absolute ? prefix_ : prefix_.mid(1)) + name;
            at = start + a.capturedLength(2);
        }
    }
    out += QStringView(text).sliced(at);
    page.bytes = out.toUtf8();
}

// The name is compared as it stands with the keys loaded at start, without decoding percent
// escapes. The pointer leads into files_ and lives no longer than this object.
const WebFile* WebFiles::find(const QString& requestPath) const {
    QString name = versioned(requestPath)                     ? requestPath.mid(prefix_.size())
                   : requestPath.startsWith(QLatin1Char('/')) ? requestPath.mid(1)
                                                              : requestPath;
    // Reached by "/", by the bare prefix and by an empty path.
    if (name.isEmpty()) name = QStringLiteral("index.html");
    const auto it = files_.constFind(name);
    return it == files_.constEnd() ? nullptr : &it.value();
}

bool WebFiles::versioned(const QString& requestPath) const {
    return requestPath.startsWith(prefix_);
}

QList<QByteArray> WebFiles::paths() const {
    QList<QByteArray> paths;
    if (files_.contains(QStringLiteral("index.html"))) paths << "/";
    for (auto it = files_.constBegin(); it != files_.constEnd(); ++it) {
        // The slash is exempt so that folders stay separate segments: "img/a b.png" gives
        // "img/a%20b.png".
        const QByteArray name = QUrl::toPercentEncoding(it.key(), "/");
        paths << '/' + name << prefix_.toLatin1() + name;
    }
    return paths;
}

}  // namespace sokuho::board
