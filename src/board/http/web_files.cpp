#include "board/http/web_files.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>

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
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    return types.value(suffix, "application/octet-stream");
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
        web.etag = entityTag(web.bytes);
        files_.insert(path.mid(root.size() + 1), web);
    }
}

const WebFile* WebFiles::find(const QString& requestPath) const {
    QString name = requestPath.startsWith(QLatin1Char('/')) ? requestPath.mid(1) : requestPath;
    if (name.isEmpty()) name = QStringLiteral("index.html");
    const auto it = files_.constFind(name);
    return it == files_.constEnd() ? nullptr : &it.value();
}

}  // namespace sokuho::board
