#pragma once
// The page's files, served from the Qt resources the program carries (a venue may have no
// internet, and nothing is read from disk at run time). Each file's ETag is a digest of its
// bytes, made once at start.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace sokuho::board {

struct WebFile {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray etag;
};

// A strong entity tag for a body: a quoted digest of its bytes.
QByteArray entityTag(const QByteArray& body);

// The Content-Type of a file by its suffix; UTF-8 for the text kinds.
QByteArray contentTypeFor(const QString& fileName);

class WebFiles {
public:
    // Every file under the resource folder `root`, by its path below it ("index.html",
    // "img/logo.png").
    explicit WebFiles(const QString& root = QStringLiteral(":/web"));

    // The file of a request path: "/" is "index.html"; nothing for a path outside the folder.
    const WebFile* find(const QString& requestPath) const;
    qsizetype size() const { return files_.size(); }

private:
    QHash<QString, WebFile> files_;
};

}  // namespace sokuho::board
