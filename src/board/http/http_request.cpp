#include "board/http/http_request.h"

namespace sokuho::board {

QByteArray HttpRequest::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

Answer textAnswer(Status status, const QByteArray& text, const Headers& extra) {
    return Answer{status, "text/plain; charset=utf-8", text + '\n', extra};
}

}  // namespace sokuho::board
