/*
 * Finds where requests begin and end in a connection's bytes, reading no more of them than that
 * takes. RequestScanner::feed collects a head in head_ until headEnd finds its empty line, lets
 * readHead judge it, and then skips the announced body by counting down bodyLeft_. Once lost_ is
 * set, the scanner ignores whatever is fed to it. requestOfHead turns a complete head into an
 * HttpRequest and shares the target splitting with readHead.
 */
#include "board/http/request_scanner.h"

#include <QList>

#include "platform/ascii.h"

namespace sokuho::board {

namespace {

// Where the head ends (after its empty line), or -1; a bare LF ends a line as CRLF does.
qsizetype headEnd(const QByteArray& data) {
    // In "a\r\n\r\n" the first LF is at 2; the CR at 3 is stepped over and the LF at 4 gives 5. If
    // the data stops before the second LF, the answer is -1 and a later call searches again from
    // the front.
    for (qsizetype i = data.indexOf('\n'); i >= 0; i = data.indexOf('\n', i + 1)) {
        qsizetype j = i + 1;
        if (j < data.size() && data[j] == '\r') ++j;
        if (j < data.size() && data[j] == '\n') return j + 1;
    }
    return -1;
}

// Empty elements are kept, so a Content-Length of "5," yields "5" and an empty token, which
// readHead then rejects.
QList<QByteArray> tokens(const QByteArray& value) {
    QList<QByteArray> list;
    for (const QByteArray& t : value.split(',')) list << t.trimmed().toLower();
    return list;
}

struct Target {
    QByteArray host;  // of an absolute-form target; empty for a path
    QByteArray rest;  // the path and query
};

// Leaves path and query as sent: it cuts no fragment and re-encodes nothing.
Target splitTarget(const QByteArray& target) {
    const qsizetype scheme = target.indexOf("://");
    if (target.startsWith('/') || scheme <= 0) return {{}, target};
    const qsizetype slash = target.indexOf('/', scheme + 3);
    Target t{target.mid(scheme + 3, slash < 0 ? -1 : slash - scheme - 3),
             slash < 0 ? QByteArray("/") : target.mid(slash)};
    if (t.host.isEmpty()) t.host = "?";  // names no host: not the board's
    return t;
}

}  // namespace

RequestHead readHead(const QByteArray& head) {
    RequestHead r;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    const QByteArray requestLine = lines.value(0);
    const bool http10 = requestLine.endsWith(" HTTP/1.0");
    // "GET http://host:port/path HTTP/1.1": Qt's server goes by the Host header alone.
    r.targetHost = splitTarget(requestLine.split(' ').value(1)).host;
    QList<QByteArray> connection;
    QList<QByteArray> lengths;
    bool transferEncoding = false;
    bool upgrade = false;
    QByteArray version;
    QByteArray key;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Passes over lines without a header name, among them the empty ones that close the head.
        if (colon <= 0) continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "connection")
            connection += tokens(value);
        else if (name == "content-length")
            lengths += tokens(value);
        else if (name == "transfer-encoding")
            transferEncoding = true;
        else if (name == "upgrade")
            upgrade = upgrade || tokens(value).contains("websocket");
        else if (name == "sec-websocket-version")
            version = value;
        else if (name == "sec-websocket-key")
            key = value;
    }
    // Repeated headers and comma lists end up in one list, so "5, 5" passes and "5, 6" is a fault.
    // Values are compared as text, which makes "5" and "05" different. The cap of 15 digits keeps
    // the later conversion within 64 bits.
    for (const QByteArray& length : lengths) {
        const bool digits = !length.isEmpty() && length.size() <= 15 &&
                            std::all_of(length.begin(), length.end(), ascii::isDigit);
        if (!digits)
            r.fault = "400 bad Content-Length";
        else if (length != lengths.first())
            r.fault = "400 two different Content-Length values";
    }
    if (!lengths.isEmpty() && transferEncoding)
        r.fault = "400 both Content-Length and Transfer-Encoding";
    if (r.fault.isEmpty() && !lengths.isEmpty()) r.contentLength = lengths.first().toLongLong();
    // "close" wins even when "keep-alive" is listed beside it. A faulty head closes too, as its
    // contentLength stays 0 and the next request could not be found.
    r.closeAfter = !r.fault.isEmpty() || transferEncoding || connection.contains("close") ||
                   (http10 && !connection.contains("keep-alive"));
    r.webSocket = upgrade && requestLine.startsWith("GET ");
    r.handshakeOk =
        r.webSocket && version == "13" &&
        QByteArray::fromBase64(key, QByteArray::AbortOnBase64DecodingErrors).size() == 16;
    return r;
}

// Judges nothing: lengths and framing are readHead's concern. Header names keep their case and
// order, and repeated ones stay separate.
HttpRequest requestOfHead(const QByteArray& head) {
    HttpRequest r;
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r')) line.chop(1);
    const Target split = splitTarget(lines.value(0).split(' ').value(1));
    r.targetHost = QString::fromLatin1(split.host);
    const QByteArray& target = split.rest;
    const qsizetype question = target.indexOf('?');
    r.path = question < 0 ? target : target.left(question);
    if (question >= 0) r.query = target.mid(question + 1);
    if (r.path.isEmpty()) r.path = "/";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) continue;
        r.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    return r;
}

std::vector<RequestHead> RequestScanner::feed(QByteArrayView bytes) {
    std::vector<RequestHead> heads;
    const qsizetype fed = bytes.size();
    while (!bytes.isEmpty() && !lost_) {
        if (bodyLeft_ > 0) {
            // A body may span feeds: with 10 bytes left and 4 fed, all 4 are skipped and 6 remain
            // for the next call.
            const qsizetype skipped = qsizetype(std::min<qint64>(bodyLeft_, bytes.size()));
            bodyLeft_ -= skipped;
            bytes = bytes.sliced(skipped);
            continue;
        }
        // Empty lines before a request line are to be ignored.
        if (head_.isEmpty()) {
            while (!bytes.isEmpty() && (bytes.front() == '\r' || bytes.front() == '\n'))
                bytes = bytes.sliced(1);
            if (bytes.isEmpty()) break;
        }
        const qsizetype before = head_.size();
        // An unfinished head longer than maxHead_ has already ended the scan, so the count here is
        // at least 4 unless fewer bytes were fed, and head_ never exceeds maxHead_ + 4.
        head_.append(bytes.first(std::min<qsizetype>(bytes.size(), maxHead_ + 4 - before)));
        const qsizetype end = headEnd(head_);
        if (end < 0) {
            if (head_.size() > maxHead_) {
                RequestHead tooLarge;
                tooLarge.tooLarge = tooLarge.closeAfter = true;
                heads.push_back(std::move(tooLarge));
                head_ = QByteArray();
                lost_ = true;
            }
            break;
        }
        RequestHead head = readHead(head_.left(end));
        // Drops only this feed's share of the head: with 30 bytes held before and the end at 40,
        // 10 go, and the rest is body or the next request.
        bytes = bytes.sliced(end - before);
        if (head.webSocket) {
            // head_ may also hold bytes from behind the head, which are cut off before it is
            // handed over.
            head_.truncate(end);
            handshake_ = std::move(head_);
            // Relies on bytes having been advanced above: 50 fed with 40 left puts the end at 10.
            handshakeEnd_ = fed - bytes.size();
        }
        head_.clear();
        bodyLeft_ = head.contentLength;
        if (head.closeAfter || head.webSocket) lost_ = true;  // nothing after it is HTTP
        heads.push_back(std::move(head));
    }
    return heads;
}

}  // namespace sokuho::board
