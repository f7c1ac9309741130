#pragma once
// A request as the board's parts read it, and the answer they give. Qt's own request object can
// be made only by its server, so the server copies what the parts need into this one: each part
// below the server (routes, access rules, ingest, API) can then be tested in-process, without a
// socket.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace sokuho::board {

using Method = QHttpServerRequest::Method;
using Methods = QHttpServerRequest::Methods;
using Status = QHttpServerResponder::StatusCode;
using Headers = QList<QPair<QByteArray, QByteArray>>;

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
    Headers headers;  // besides those every answer carries, which the server adds
};

// Where a request's answer goes. A handler answers at once, or keeps it and answers later (a
// report is answered once it is committed); answering a client that has left does nothing.
using Reply = std::function<void(const Answer&)>;

// The answer in plain text, a line break added.
Answer textAnswer(Status status, const QByteArray& text, const Headers& extra = {});

}  // namespace sokuho::board
