#pragma once
// The page's files, served from the Qt resources the program carries (a venue may have no
// internet, and nothing is read from disk at run time). Each file's ETag is a digest of its
// bytes, and its gzip form (for the text kinds) is made once at start.
//
// Each file is also served below a prefix that names this set of files, "/v/<digest of them
// all>/", which a browser may keep for a year without asking again: the pages (the .html files)
// name the files they load by it (rewritten once at start), so that a first load revalidates the
// page alone, and a board with other files has another prefix. The plain names stay, for the
// service worker (whose scope is where it is served) and for whatever links to them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include "board/http/http_request.h"

namespace sokuho::board {

struct WebFile {
    QByteArray bytes;
    QByteArray contentType;
    QByteArray etag;
    QByteArray gzip;  // the bytes in gzip, when worth it; else empty
    QByteArray gzipEtag;
};

// A strong entity tag for a body: a quoted digest of its bytes.
QByteArray entityTag(const QByteArray& body);

// Fills in what a file's bytes give: its entity tag (unless set), and its gzip form with that
// form's tag when the kind and size are worth compressing.
void finishFile(WebFile& file);

// The Content-Type of a file by its suffix; UTF-8 for the text kinds.
QByteArray contentTypeFor(const QString& fileName);

// A GET's answer with the file's entity tag: in gzip when the client takes it and the file has
// that form, 304 without a body when the client already holds a form it may use
// (If-None-Match). The answers of a kind that is ever compressed say that they vary by
// Accept-Encoding, whatever their size: a run's answer grows past the limit during a race.
Answer taggedAnswer(const HttpRequest& request, const WebFile& file,
                    const QByteArray& caching = "no-cache");

class WebFiles {
public:
    // Every file under the folder `root` (the program's resources; a folder on disk in tests), by
    // its path below it ("index.html", "img/logo.png").
    explicit WebFiles(const QString& root = QStringLiteral(":/web"));

    // The file of a request path, its plain one or under the prefix: "/" is "index.html";
    // nothing for a path outside the folder.
    const WebFile* find(const QString& requestPath) const;
    // Whether a request path is one below the prefix.
    bool versioned(const QString& requestPath) const;
    // The request path of every file, percent-encoded; "/" too when there is an index.html; and
    // each again below the prefix.
    QList<QByteArray> paths() const;
    // "/v/<digest>/".
    const QString& prefix() const { return prefix_; }
    qsizetype size() const { return files_.size(); }

private:
    void nameByPrefix(WebFile& page) const;

    QHash<QString, WebFile> files_;
    QString prefix_;
};

}  // namespace sokuho::board
