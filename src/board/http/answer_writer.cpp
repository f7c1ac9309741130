#include "board/http/answer_writer.h"

namespace sokuho::board {

namespace {

const Headers kEveryAnswer{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self' ws: wss:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    // Another site's page may not embed the board's answers (read them through a side channel).
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

}  // namespace

QByteArray reasonPhrase(Status status) {
    switch (status) {
        case Status::SwitchingProtocols:
            return "Switching Protocols";
        case Status::Ok:
            return "OK";
        case Status::NotModified:
            return "Not Modified";
        case Status::BadRequest:
            return "Bad Request";
        case Status::Forbidden:
            return "Forbidden";
        case Status::NotFound:
            return "Not Found";
        case Status::MethodNotAllowed:
            return "Method Not Allowed";
        case Status::Conflict:
            return "Conflict";
        case Status::PayloadTooLarge:
            return "Payload Too Large";
        case Status::UriTooLong:
            return "Request-URI Too Long";
        case Status::MisdirectedRequest:
            return "Misdirected Request";
        case Status::UpgradeRequired:
            return "Upgrade Required";
        case Status::RequestHeaderFieldsTooLarge:
            return "Request Header Fields Too Large";
        case Status::NotImplemented:
            return "Not Implemented";
        case Status::ServiceUnavailable:
            return "Service Unavailable";
    }
    return "Unknown";
}

QByteArray writtenAnswer(const Answer& answer, bool head, bool closeAfter) {
    QByteArray out;
    out.reserve(512 + (head ? 0 : answer.body.size()));
    const auto line = [&out](QByteArrayView name, QByteArrayView value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    out.append("HTTP/1.1 ")
        .append(QByteArray::number(int(answer.status)))
        .append(' ')
        .append(reasonPhrase(answer.status))
        .append("\r\n");
    line("Content-Type", answer.contentType);
    line("Content-Length", QByteArray::number(answer.body.size()));
    for (const auto& [name, value] : kEveryAnswer) line(name, value);
    for (const auto& [name, value] : answer.headers) line(name, value);
    if (closeAfter) line("Connection", "close");
    out.append("\r\n");
    if (!head) out.append(answer.body);
    return out;
}

}  // namespace sokuho::board
