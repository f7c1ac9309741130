#pragma once
// A request as the board's parts read it, the answer they give, and the words both are made of
// (methods, status codes, the limits a request must keep to). The connection fills one in from
// what its parser read; each part below it (routes, access rules, ingest, API) can then be tested
// in-process, without a socket.

#include <QByteArray>
#include <QFlags>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <functional>

namespace sokuho::board {

// The methods the routes tell apart; every other one (PROPFIND, ...) is Unknown.
enum class Method : unsigned {
    Unknown = 0x0,
    Get = 0x1,
    Put = 0x2,
    Delete = 0x4,
    Post = 0x8,
    Head = 0x10,
    Options = 0x20,
    Patch = 0x40,
    Connect = 0x80,
    Trace = 0x100,
    AnyKnown = 0x1FF,
};
Q_DECLARE_FLAGS(Methods, Method)
Q_DECLARE_OPERATORS_FOR_FLAGS(Methods)

enum class Status {
    SwitchingProtocols = 101,
    Ok = 200,
    NotModified = 304,
    BadRequest = 400,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    Conflict = 409,
    PayloadTooLarge = 413,
    UriTooLong = 414,
    MisdirectedRequest = 421,
    UpgradeRequired = 426,
    RequestHeaderFieldsTooLarge = 431,
    NotImplemented = 501,
    ServiceUnavailable = 503,
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// What one request may hold, and how long a connection may take over it.
struct RequestLimits {
    qint64 maxBody = 64 * 1024;
    qint64 maxTarget = 8 * 1024;
    qint64 maxHeaders = 16 * 1024;
    int requestTimeoutMs = 30'000;
    int idleTimeoutMs = 60'000;      // a keep-alive connection without a request is closed then
    qint64 maxUnsent = 1024 * 1024;  // output a client leaves unread before it is dropped

    // The request line and the headers together.
    qint64 maxHead() const { return maxTarget + maxHeaders; }
};

// "64 KiB": a limit as the answers that refuse a request state it.
QByteArray sizeText(qint64 bytes);

// A peer on this machine, IPv4-mapped IPv6 included.
bool isLoopbackPeer(const QHostAddress& address);

struct HttpRequest {
    Method method = Method::Get;
    QByteArray path;     // percent-encoded as received, "/" at the least
    QByteArray query;    // percent-encoded as received; null when the target has none
    QString targetHost;  // the host an absolute-form target names; empty for a plain path
    QHostAddress peer;
    QHostAddress local;  // the board's address the request came in on
    Headers headers;
    QByteArray body;
    // Set on the way in: the ingest secret was shown (and taken out of `path`), and the parts
    // of the path that the route's {names} stand for, percent-decoded.
    bool secretShown = false;
    QHash<QByteArray, QString> params;

    // The first header of that name, in any case; empty when there is none.
    QByteArray header(QByteArrayView name) const;
};

struct Answer {
    Status status = Status::Ok;
    QByteArray contentType;
    QByteArray body;
    Headers headers;  // besides those every answer carries, which the writer adds
};

// Where a request's answer goes. A handler answers at once, or keeps it and answers later (a
// report is answered once it is committed); answering a client that has left does nothing.
using Reply = std::function<void(const Answer&)>;

// The answer in plain text, a line break added.
Answer textAnswer(Status status, const QByteArray& text, const Headers& extra = {});

}  // namespace sokuho::board

Q_DECLARE_METATYPE(sokuho::board::Method)
