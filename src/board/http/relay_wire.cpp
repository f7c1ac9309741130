/*
 * Writes and reads the two ends of the relay's exchange: forwardedRequest turns a stored request
 * into the bytes sent, and readRelayed takes the relay's marks back out of a received one. The
 * header names and the order of the fields in the mark must stay the same in both.
 */
#include "board/http/relay_wire.h"

#include <QDateTime>

#include "board/operator_request.h"
#include "platform/ascii.h"

namespace sokuho::board {

namespace {

// Exactly 32 lower-case hex digits; upper case is refused, so one origin cannot appear in two
// spellings.
bool isOriginId(const QByteArray& text) {
    if (text.size() != 32) return false;
    for (const char c : text)
        if (!ascii::isDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    return true;
}

QByteArray isoUtcMs(long long ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

}  // namespace

std::variant<std::monostate, Relayed, QByteArray> readRelayed(const HttpRequest& request) {
    const QByteArray mark = request.header(kRelayHeader);
    if (mark.isEmpty()) return std::monostate{};
    const QList<QByteArray> parts = mark.trimmed().split(' ');
    bool number = false;
    // PREVIOUS may be left out: "ORIGIN 7" reads as previous -1, and the flag starts true because
    // no third part is parsed. "ORIGIN 7 5" gives 5, while "ORIGIN 7 7" is refused, since the
    // request before must have a smaller id.
    bool previousNumber = parts.size() == 2;
    const long long seq = parts.size() >= 2 ? parts[1].toLongLong(&number) : 0;
    const long long previous = parts.size() == 3 ? parts[2].toLongLong(&previousNumber) : -1;
    if (parts.size() < 2 || parts.size() > 3 || !isOriginId(parts[0]) || !number || seq < 1 ||
        !previousNumber || previous < -1 || previous >= seq)
        return QByteArray("Sokuho-Relay wants ORIGIN SEQ PREVIOUS");
    const QDateTime received = QDateTime::fromString(
        QString::fromLatin1(request.header(kRelayReceivedHeader).trimmed()), Qt::ISODateWithMs);
    if (!received.isValid()) return QByteArray("Sokuho-Relay-Received wants an ISO time");
    Relayed relayed;
    relayed.mark = RelayMark{QString::fromLatin1(parts[0]), seq, previous};
    relayed.receivedMs = received.toMSecsSinceEpoch();
    relayed.kind = request.header(kRelayKindHeader).trimmed().toStdString();
    return relayed;
}

QByteArray forwardedRequest(const StoredRequest& request, long long previous, const QUrl& base,
                            const QString& origin) {
    const QByteArray basePath = base.path(QUrl::FullyEncoded).toLatin1();
    const QByteArray target = QByteArray::fromStdString(request.target);
    const bool operatorKind = isOperatorKind(request.script);
    QByteArray method;
    QByteArray path;
    if (operatorKind) {
        // "/api/races/..." as stored, under the base URL.
        method = "PUT";
        // The base path ends in a slash, so the target's own is dropped: "/api/races/3" under
        // "/zefa/TOKEN/" becomes "/zefa/TOKEN/api/races/3".
        path = basePath + target.mid(1);
    } else {
        const auto script = scriptNamed(request.script);
        method = script == Script::Message ? "POST" : "GET";
        // Only the query is taken from the stored target; the path is built from the base and the
        // script's name, so the path the venue board was asked under is not passed on.
        const qsizetype query = target.indexOf('?');
        path = basePath + QByteArray::fromStdString(request.script) +
               (query < 0 ? QByteArray() : target.mid(query));
    }
    const bool withBody = method != "GET";
    // The authority brings the port along when the address names one. It would bring a user name
    // too, which relayAddressFault does not allow in an address.
    QByteArray wire = method + ' ' + path +
                      " HTTP/1.1\r\nHost: " + base.authority(QUrl::FullyEncoded).toLatin1() +
                      "\r\n" + kRelayHeader + ": " + origin.toLatin1() + ' ' +
                      QByteArray::number(request.id) + ' ' + QByteArray::number(previous) + "\r\n" +
                      kRelayReceivedHeader + ": " + isoUtcMs(request.receivedMs) + "\r\n";
    if (operatorKind)
        wire += QByteArray(kRelayKindHeader) + ": " + QByteArray::fromStdString(request.script) +
                "\r\n";
    if (withBody) {
        if (!request.contentType.empty())
            wire += "Content-Type: " + QByteArray::fromStdString(request.contentType) + "\r\n";
        // Sent even when the body is empty: on a kept-alive connection the length tells the
        // receiver where this request ends and the next begins.
        wire += "Content-Length: " + QByteArray::number(qsizetype(request.body.size())) + "\r\n";
    }
    wire += "\r\n";
    if (withBody) wire += QByteArray::fromStdString(request.body);
    return wire;
}

}  // namespace sokuho::board
