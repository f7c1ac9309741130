/*
 * Turns an Answer into the bytes of an HTTP/1.1 response. writtenAnswer() puts together the status
 * line, the content headers, the date, the headers common to all answers, the answer's own and
 * last the body. It sends nothing itself. The only state kept between calls is the date text, held
 * per thread.
 */
#include "board/http/answer_writer.h"

#include <cstdio>

namespace sokuho::board {

namespace {

// These go out with interim answers too; ws: and wss: let the board's pages open their WebSocket.
const Headers kEveryAnswer{
    {"Content-Security-Policy",
     "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self' ws: wss:; object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    // Another site's page may not embed the board's answers (read them through a side channel).
    {"Cross-Origin-Resource-Policy", "same-origin"},
};

// Now as httpDate() gives it, made once a second (per thread, as connections may live on threads
// of their own) rather than once an answer.
const QByteArray& dateNow() {
    // No present time equals -1, so a thread's first call makes the text. The reference returned
    // is to this thread's copy, which a call in a later second overwrites.
    thread_local qint64 second = -1;
    thread_local QByteArray text;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        second = now;
        text = httpDate(QDateTime::fromSecsSinceEpoch(now, Qt::UTC));
    }
    return text;
}

}  // namespace

QByteArray httpDate(const QDateTime& at) {
    // The names are English whatever the locale.
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime utc = at.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    char text[40];
    // Qt counts Monday and January as 1, hence the -1 for both tables. `at` must be valid, as an
    // invalid date gives 0 for each. With a four-digit year the text takes 29 characters and its
    // end mark, within the 40.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  kDays[d.dayOfWeek() - 1], d.day(), kMonths[d.month() - 1], d.year(), t.hour(),
                  t.minute(), t.second());
    return text;
}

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
    // Reached only by a value outside the list above.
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
    // An interim answer (the switch to the WebSocket) has no content of its own, and its
    // connection goes on with another protocol.
    const bool interim = int(answer.status) < 200;
    if (!interim) {
        line("Content-Type", answer.contentType);
        // The size is the body's even for HEAD, where the body is not sent: a page of 900 bytes
        // still states 900.
        line("Content-Length", QByteArray::number(answer.body.size()));
    }
    line("Date", dateNow());
    for (const auto& [name, value] : kEveryAnswer) line(name, value);
    // These add to the common headers and replace none: a name in both lists would go out twice.
    for (const auto& [name, value] : answer.headers) line(name, value);
    if (closeAfter && !interim) line("Connection", "close");
    out.append("\r\n");
    // The empty line above ends the headers, so for HEAD and interim answers the response is
    // complete without a body.
    if (!head && !interim) out.append(answer.body);
    return out;
}

}  // namespace sokuho::board
