/*
 * Small helpers for requests and answers: size texts, the loopback test, header lookup and plain
 * text answers.
 */
#include "board/http/http_request.h"

namespace sokuho::board {

QByteArray sizeText(qint64 bytes) {
    // A larger unit is used only when it divides exactly: 2048 gives "2 KiB", 1536 stays "1536
    // bytes".
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QByteArray::number(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return QByteArray::number(bytes / 1024) + " KiB";
    return QByteArray::number(bytes) + " bytes";
}

bool isLoopbackPeer(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).isLoopback() : address.isLoopback();
}

QByteArray HttpRequest::header(QByteArrayView name) const {
    // The first match wins when a name is repeated.
    for (const auto& [key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

Answer textAnswer(Status status, const QByteArray& text, const Headers& extra) {
    return Answer{status, "text/plain; charset=utf-8", text + '\n', extra};
}

}  // namespace sokuho::board
