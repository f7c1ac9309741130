/*
 * Drives llhttp over the bytes of one connection and turns them into requests or refusals. read()
 * feeds the parser, whose callbacks reach the reader through the parser's data pointer and gather
 * the target, headers and body in current_. A callback stops the parser either by leaving an
 * answer in fault_ or, at the end of a message, by setting complete_ and pausing. read() then
 * checks fault_, the pause, the parser's own errors and the byte limits, in that order. Once done_
 * is set, later bytes are counted as used and dropped.
 */
#include "board/http/request_reader.h"

#include <llhttp.h>

#include <QList>
#include <QUrl>
#include <algorithm>

namespace sokuho::board {

namespace {

// llhttp knows more methods than the routes do; one such as PROPFIND comes out as Unknown here
// instead of failing the parse.
Method methodOf(llhttp_method_t method) {
    switch (method) {
        case HTTP_GET:
            return Method::Get;
        case HTTP_HEAD:
            return Method::Head;
        case HTTP_POST:
            return Method::Post;
        case HTTP_PUT:
            return Method::Put;
        case HTTP_DELETE:
            return Method::Delete;
        case HTTP_PATCH:
            return Method::Patch;
        case HTTP_OPTIONS:
            return Method::Options;
        case HTTP_CONNECT:
            return Method::Connect;
        case HTTP_TRACE:
            return Method::Trace;
        default:
            return Method::Unknown;
    }
}

// Compares whole list elements, trimmed and in any case: "h2c, WebSocket" holds "websocket", but
// "websocket2" does not.
bool hasToken(const QByteArray& value, QByteArrayView token) {
    const QList<QByteArray> tokens = value.split(',');
    return std::any_of(tokens.begin(), tokens.end(), [token](const QByteArray& t) {
        return token.compare(t.trimmed(), Qt::CaseInsensitive) == 0;
    });
}

// A chunked body of the largest size taken still has its chunks' framing around it.
constexpr qint64 kFramingFactor = 4;

}  // namespace

void splitTarget(const QByteArray& target, HttpRequest& request) {
    QByteArray rest = target;
    const qsizetype scheme = target.indexOf("://");
    if (!target.startsWith('/') && scheme > 0) {
        const qsizetype slash = target.indexOf('/', scheme + 3);
        const QByteArray host = target.mid(scheme + 3, slash < 0 ? -1 : slash - scheme - 3);
        rest = slash < 0 ? QByteArray("/") : target.mid(slash);
        // A target that names no host names none of the board's.
        request.targetHost = host.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(host);
    }
    // The fragment goes before the query is looked for, so a question mark behind a "#" starts no
    // query.
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0) rest.truncate(hash);
    const qsizetype question = rest.indexOf('?');
    QUrl url;
    url.setPath(QString::fromUtf8(question < 0 ? rest : rest.left(question)), QUrl::TolerantMode);
    request.path = url.path(QUrl::FullyEncoded).toLatin1();
    if (request.path.isEmpty()) request.path = "/";
    if (question >= 0) {
        url.setQuery(QString::fromUtf8(rest.mid(question + 1)), QUrl::TolerantMode);
        request.query = url.query(QUrl::FullyEncoded).toLatin1();
        // Whenever the target had a question mark the query is replaced if null; without one the
        // field is left untouched.
        if (request.query.isNull()) request.query = "";
    }
}

// The parser's callbacks, each on the reader that owns the parser.
struct RequestReader::Callbacks {
    static RequestReader& of(llhttp_t* p) { return *static_cast<RequestReader*>(p->data); }

    static int messageBegin(llhttp_t* p) {
        RequestReader& r = of(p);
        r.current_ = ReadRequest{};
        r.target_.clear();
        r.field_.clear();
        r.value_.clear();
        r.inMessage_ = true;
        return 0;
    }
    // llhttp may deliver one value in several pieces when it is split across feeds, so the data
    // callbacks only append, and the completing callbacks use the result.
    static int url(llhttp_t* p, const char* at, std::size_t length) {
        of(p).target_.append(at, qsizetype(length));
        return 0;
    }
    static int headerField(llhttp_t* p, const char* at, std::size_t length) {
        of(p).field_.append(at, qsizetype(length));
        return 0;
    }
    static int headerValue(llhttp_t* p, const char* at, std::size_t length) {
        of(p).value_.append(at, qsizetype(length));
        return 0;
    }
    // Repeated headers stay separate entries, in the order received. Both buffers must be emptied
    // here, or the next header would be appended to this one.
    static int headerValueComplete(llhttp_t* p) {
        RequestReader& r = of(p);
        r.current_.request.headers.append({r.field_, r.value_.trimmed()});
        r.field_.clear();
        r.value_.clear();
        return 0;
    }
    static int headersComplete(llhttp_t* p) {
        RequestReader& r = of(p);
        r.headDone_ = true;
        ReadRequest& c = r.current_;
        c.request.method = methodOf(llhttp_method_t(p->method));
        // The flag is taken before the method is overwritten; the WebSocket test below also needs
        // it, since a HEAD already looks like a GET there.
        c.head = c.request.method == Method::Head;
        if (c.head) c.request.method = Method::Get;
        splitTarget(r.target_, c.request);
        r.target_.clear();
        // Only a path or an absolute URL names something of the board's ("*" and a bare
        // authority are for OPTIONS and CONNECT to a proxy).
        if (!c.request.path.startsWith('/')) {
            r.fault_ = textAnswer(Status::BadRequest, "400 a request target is a path");
            return -1;
        }
        // Only a WebSocket may change the protocol; any other upgrade is read as plain HTTP.
        c.webSocket = p->upgrade && c.request.method == Method::Get && !c.head &&
                      hasToken(c.request.header("Upgrade"), "websocket");
        // llhttp looks at this flag again after the callback. Clearing it lets a request with
        // "Upgrade: h2c", for example, go on as an ordinary one.
        p->upgrade = c.webSocket ? 1 : 0;
        if (c.webSocket) {
            const QByteArray key = c.request.header("Sec-WebSocket-Key");
            // The key must decode to exactly 16 bytes, which is 24 base64 characters; a bad
            // character gives an empty result and so fails too. A failed check refuses nothing
            // here, it only leaves handshakeOk false for the caller.
            c.handshakeOk =
                c.request.header("Sec-WebSocket-Version") == "13" &&
                QByteArray::fromBase64(key, QByteArray::AbortOnBase64DecodingErrors).size() == 16;
        }
        // A request line without a version (HTTP/0.9) has no headers to check its host by.
        if (p->http_major == 0) {
            r.fault_ = textAnswer(Status::BadRequest, "400 no HTTP version");
            return -1;
        }
        const bool announced = (p->flags & F_CONTENT_LENGTH) != 0;
        if (announced && qint64(p->content_length) > r.limits_.maxBody) {
            r.announced_ = qint64(std::min<std::uint64_t>(p->content_length, INT64_MAX));
            r.fault_ = textAnswer(Status::PayloadTooLarge,
                                  "413 request body over " + sizeText(r.limits_.maxBody));
            return -1;
        }
        return 0;
    }
    static int body(llhttp_t* p, const char* at, std::size_t length) {
        RequestReader& r = of(p);
        QByteArray& body = r.current_.request.body;
        // Chunks do not announce their total, so it is checked before each append and the body
        // never grows past the limit. With a limit of 10, chunks of 6 and 4 pass, while 6 and 5
        // are refused at the second.
        if (body.size() + qint64(length) > r.limits_.maxBody) {
            r.fault_ = textAnswer(Status::PayloadTooLarge,
                                  "413 request body over " + sizeText(r.limits_.maxBody));
            return -1;
        }
        body.append(at, qsizetype(length));
        return 0;
    }
    static int messageComplete(llhttp_t* p) {
        RequestReader& r = of(p);
        // Asked while the parser still holds this message's version and flags.
        r.current_.closeAfter = !llhttp_should_keep_alive(p);
        r.complete_ = true;
        // Each request is handed out on its own, and nothing after the one that ends the
        // connection (or becomes a WebSocket) is read as HTTP.
        return HPE_PAUSED;
    }

    static const llhttp_settings_t& settings() {
        // The parser keeps a pointer to these settings, so they have to outlive each reader; one
        // static table serves them all.
        static const llhttp_settings_t s = [] {
            llhttp_settings_t made;
            llhttp_settings_init(&made);
            made.on_message_begin = messageBegin;
            made.on_url = url;
            made.on_header_field = headerField;
            made.on_header_value = headerValue;
            made.on_header_value_complete = headerValueComplete;
            made.on_headers_complete = headersComplete;
            made.on_body = body;
            made.on_message_complete = messageComplete;
            return made;
        }();
        return s;
    }
};

RequestReader::RequestReader(const RequestLimits& limits)
    : limits_(limits), parser_(std::make_unique<llhttp_t>()) {
    // Strict: no lenient flag is ever set.
    llhttp_init(parser_.get(), HTTP_REQUEST, &Callbacks::settings());
    // Must follow llhttp_init, which clears the structure. The pointer ties the parser to this
    // object's address, so the reader cannot be copied or moved.
    parser_->data = this;
}

// Defined here because deleting the parser needs its complete type, which the header only
// declares.
RequestReader::~RequestReader() = default;

void RequestReader::refuse(Step& step, Status status, const QByteArray& text) {
    step.refusal = textAnswer(status, text);
    done_ = true;
}

std::optional<Answer> RequestReader::parseFault() const {
    const llhttp_errno_t error = llhttp_get_errno(parser_.get());
    const QByteArray reason = QByteArray(llhttp_get_error_reason(parser_.get())).toLower();
    switch (error) {
        case HPE_INVALID_METHOD:
            return textAnswer(Status::NotImplemented, "501 no such method");
        // One error code covers both cases, so llhttp's reason text tells them apart; it was
        // lowercased above so that its capitals do not matter.
        case HPE_UNEXPECTED_CONTENT_LENGTH:
            return textAnswer(Status::BadRequest,
                              reason.contains("transfer-encoding")
                                  ? "400 both Content-Length and Transfer-Encoding"
                                  : "400 more than one Content-Length");
        case HPE_INVALID_CONTENT_LENGTH:
            return textAnswer(Status::BadRequest, "400 bad Content-Length");
        default:
            return textAnswer(Status::BadRequest, "400 malformed request: " + reason);
    }
}

// Hands out at most one request per call: with several in one feed, the caller calls again with
// the bytes after step.used. An unfinished request stays in the parser and current_ until the next
// feed.
RequestReader::Step RequestReader::read(QByteArrayView bytes) {
    Step step;
    if (done_) {
        step.used = bytes.size();  // after the last request: not HTTP, not read
        return step;
    }
    while (step.used < bytes.size() && !step.request && !step.refusal) {
        QByteArrayView rest = bytes.sliced(step.used);
        // A head is fed no further than its limit, so that what it holds stays bounded.
        const bool inHead = !headDone_;
        // With a limit of 100 and 90 bytes counted, a feed of 50 is cut to 10. If the head ends
        // within them, the loop goes on with the other 40 uncut; if not, the count reaches 100 and
        // the request is refused.
        if (inHead)
            rest = rest.first(std::min<qsizetype>(rest.size(), limits_.maxHead() - headBytes_));
        const llhttp_errno_t error = llhttp_execute(parser_.get(), rest.data(), rest.size());
        // When stopped early, the parser points at where it stopped; the bytes from there on are
        // not counted as used.
        const qsizetype used = error == HPE_OK
                                   ? rest.size()
                                   : qsizetype(llhttp_get_error_pos(parser_.get()) - rest.data());
        step.used += used;
        requestBytes_ += used;
        if (inHead && !headDone_) headBytes_ += used;
        // Checked first, because a callback that stops the parser also makes it report an error,
        // and parseFault() would replace the specific answer with a general one.
        if (fault_) {
            step.refusal = std::move(fault_);
            step.announced = announced_;
            fault_.reset();
            done_ = true;
        } else if (error == HPE_PAUSED && complete_) {
            // Without the resume the parser would keep returning the pause. The counters restart
            // so that the limits apply to each request, not to the connection.
            llhttp_resume(parser_.get());
            complete_ = false;
            inMessage_ = headDone_ = false;
            headBytes_ = requestBytes_ = 0;
            step.request = std::move(current_);
            current_ = ReadRequest{};
            if (step.request->closeAfter || step.request->webSocket) done_ = true;
        } else if (error != HPE_OK) {
            step.refusal = parseFault();
            done_ = true;
        } else if (!headDone_ && headBytes_ >= limits_.maxHead()) {
            refuse(step, Status::RequestHeaderFieldsTooLarge,
                   "431 request head over " + sizeText(limits_.maxHead()));
        } else if (requestBytes_ > limits_.maxHead() + kFramingFactor * limits_.maxBody) {
            // The body callback counts only content; this counts raw bytes, with chunk sizes,
            // extensions and trailers. With a head limit of 1000 and a body limit of 5000, more
            // than 21000 bytes are refused.
            refuse(step, Status::PayloadTooLarge,
                   "413 request body over " + sizeText(limits_.maxBody));
        }
        // Between requests the parser also skips the empty lines a client may send before one.
        if (!inMessage_ && !step.request) headBytes_ = 0;
    }
    return step;
}

}  // namespace sokuho::board
