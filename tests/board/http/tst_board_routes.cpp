// The board's routes in-process, without a socket: each kind of request gets its answer, and
// what is refused keeps nothing. The access rule for reports (this machine, or the secret path),
// the limits, the read-only API and the page's files.

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "board/board.h"
#include "board/http/board_routes.h"
#include "support/race_script.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

using enum Method;

// The rows below depend on the length of 32: one row sends 32 other characters, another sends the
// first 31 of these, so neither a right length nor a right beginning passes for the secret.
const QByteArray kSecret = "0123456789abcdef0123456789abcdef";
// Used twice in request(), in the Content-Type header and in the body itself; the two must agree
// or the multipart body cannot be split into its parts.
const std::string kBoundary = "--------121526090507123";

// A board on a store of its own, its routes, and a page of two files.
class Rig {
public:
    // The config is taken by value because the token and the web root are filled in here, on a
    // copy. Both must be set before the routes are built from it. A caller that needs other
    // settings, such as extra host names, passes them in.
    explicit Rig(bool secret, BoardServerConfig config = {}) {
        const QString web = dir_.filePath(QStringLiteral("web"));
        QDir().mkpath(web);
        // Each file holds "file " and its own name, so a row can tell from the body which file was
        // served: "/" has to begin with "file index.html". The QFile closes at the end of each
        // round, which puts the content on disk before a request asks for it.
        for (const char* name : {"index.html", "app.js"}) {
            QFile file(web + '/' + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("file ") + name);
        }
        board_ = std::make_unique<Board>(
            std::make_unique<BoardStore>(dir_.filePath(QStringLiteral("data"))));
        if (secret) config.token = kSecret;
        config.webRoot = web;
        routes_ = std::make_unique<BoardRoutes>(*board_, config);
    }

    // The answer, once there is one (a report's comes after its commit).
    std::optional<Answer> ask(HttpRequest request) {
        // The callback writes into this local, whether it runs inside answer() or later from the
        // event loop. qWaitFor looks at the condition first, so an immediate answer costs no
        // waiting; otherwise it processes events for up to 5000 ms. No answer by then gives
        // nullopt, which the tests catch with QVERIFY before they look inside.
        std::optional<Answer> answer;
        routes_->answer(std::move(request), [&](const Answer& a) { answer = a; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 5000)) return std::nullopt;
        return answer;
    }
    // A reference into the board, so it is to be used while the Rig lives.
    const BoardState& state() const { return board_->state(); }

private:
    // The order of the members matters. They are destroyed in reverse: first the routes, which
    // were given a reference to the board, then the board with its store, and last the directory
    // the store and the page's files lie in.
    QTemporaryDir dir_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<BoardRoutes> routes_;
};

// Builds a request from the short forms used in the tables. In the target, "{secret}" stands for
// the secret. The body is "message" for a valid multipart form, "bytes N" for N filler characters,
// and otherwise the text itself, so "" gives an empty body.
HttpRequest request(Method method, QByteArray target, const QString& peer, const QString& body) {
    HttpRequest r;
    r.method = method;
    target.replace("{secret}", kSecret);
    // Splits at the first '?', which lands in neither part: "/zefa/KivratTextMSG.php?send=9:05:07"
    // gives that path up to ".php" and the query "send=9:05:07". Without a '?' the whole target is
    // the path and the query stays as it was constructed.
    const qsizetype question = target.indexOf('?');
    r.path = target.left(question < 0 ? target.size() : question);
    if (question >= 0) r.query = target.mid(question + 1);
    r.peer = QHostAddress(peer);
    if (body == QLatin1String("message")) {
        r.headers << qMakePair(
            QByteArray("Content-Type"),
            QByteArray::fromStdString("multipart/form-data; boundary=" + kBoundary));
        r.body = QByteArray::fromStdString(test::messageBody(kBoundary, QStringLiteral("m")));
    } else if (body.startsWith(QLatin1String("bytes "))) {
        // "bytes " is six characters long, so "bytes 65537" gives 65537 times 'x', one more than
        // 64 KiB. No Content-Type is set for this form.
        r.body = QByteArray(body.mid(6).toInt(), 'x');
    } else {
        r.body = body.toLatin1();
    }
    return r;
}

}  // namespace

// Qt Test pairs a slot with the one of the same name plus "_data": the data slot fills the table
// first, then the test slot runs once per row. A new test therefore needs both slots declared here
// under matching names.
class TstBoardRoutes : public QObject {
    Q_OBJECT
private slots:
    void answersAndKeeps_data();
    void answersAndKeeps();
    void browsersAndForeignNamesAreRefused_data();
    void browsersAndForeignNamesAreRefused();
    void operatorWritesComeFromTheBoardsOwnPages_data();
    void operatorWritesComeFromTheBoardsOwnPages();
    void theOperatorPageReadsWithoutAnOrigin_data();
    void theOperatorPageReadsWithoutAnOrigin();
};

void TstBoardRoutes::answersAndKeeps_data() {
    // Rows stream their values in the order of these columns, and the types must match exactly. A
    // bare string literal goes in as a QString, which is why the QByteArray columns are given
    // QByteArray values explicitly.
    QTest::addColumn<bool>("secret");
    QTest::addColumn<Method>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");  // how the answer's body begins
    // An empty value means that the answer must carry no Allow value, not that it is left
    // unchecked.
    QTest::addColumn<QByteArray>("allow");
    // The number of entries in the board's feed after the request: 1 for a report or message that
    // was taken, 0 for refusals and plain reads.
    QTest::addColumn<int>("kept");

    // "/zefa/" is six characters, so mid(6) further down cuts the prefix off and leaves
    // "pravelon.php?..." to be put behind a secret.
    const QByteArray report = "/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=NEXTSTN&run=1";
    const QByteArray message = "/zefa/KivratTextMSG.php?send=9:05:07";
    const QString here = QStringLiteral("127.0.0.1");
    const QString away = QStringLiteral("10.0.0.7");  // only ever a value, never a destination
    const QByteArray ok = "OK\n";
    const QByteArray onlyHere = "403 reports are taken from this machine only";
    const QByteArray onlySecret = "403 reports are taken under the board's secret path only";
    const QByteArray json404 = R"({"error":"not found"})";

    QTest::newRow("report from this machine")
        << false << Get << report << here << "" << 200 << ok << QByteArray() << 1;
    QTest::newRow("report from this machine, IPv6-mapped")
        << false << Get << report << "::ffff:127.0.0.1"
        << "" << 200 << ok << QByteArray() << 1;
    QTest::newRow("report from elsewhere")
        << false << Get << report << away << "" << 403 << onlyHere << QByteArray() << 0;
    QTest::newRow("message") << false << Post << message << here << "message" << 200 << ok
                             << QByteArray() << 1;
    QTest::newRow("unknown script")
        << false << Get << QByteArray("/zefa/pravelon2.php") << here << "" << 404
        << QByteArray("404 no such script") << QByteArray() << 0;
    // Same target as the row before, but from elsewhere: access is decided before the script is
    // looked up, so the 403 does not reveal which scripts exist.
    QTest::newRow("unknown script from elsewhere: not told it is unknown")
        << false << Get << QByteArray("/zefa/pravelon2.php") << away << "" << 403 << onlyHere
        << QByteArray() << 0;
    QTest::newRow("report as a POST")
        << false << Post << report << here << "message" << 405
        << QByteArray("405 method not allowed") << QByteArray("GET, HEAD") << 0;
    // Access also comes before the method: the same POST gets 405 from this machine and 403 from
    // elsewhere.
    QTest::newRow("report as a POST from elsewhere")
        << false << Post << report << away << "message" << 403 << onlyHere << QByteArray() << 0;
    QTest::newRow("message as a GET")
        << false << Get << message << here << "" << 405 << QByteArray("405 method not allowed")
        << QByteArray("POST") << 0;
    // Only the start "400 " is compared here, so the wording of the parse error is free to change.
    QTest::newRow("message that is no multipart body")
        << false << Post << message << here << "garbage" << 400 << QByteArray("400 ")
        << QByteArray() << 0;
    // 'G' is no hexadecimal digit, so "%G1" cannot be decoded.
    QTest::newRow("broken escape in the query")
        << false << Get << QByteArray("/zefa/pravelon.php?tcode=%G1") << here << "" << 400
        << QByteArray("400 broken percent escape in the query") << QByteArray() << 0;
    // The body is no multipart form either, yet the answer expected is 413 and not 400: the size
    // is judged before the content.
    QTest::newRow("body over 64 KiB")
        << false << Post << message << here << "bytes 65537" << 413
        << QByteArray("413 request body over 64 KiB") << QByteArray() << 0;
    // The padding alone is 8200 bytes, already more than 8 KiB (8192), whatever the length of the
    // report before it.
    QTest::newRow("target over 8 KiB")
        << false << Get << report + "&pad=" + QByteArray(8200, 'p') << here << "" << 414
        << QByteArray("414 request target over 8 KiB") << QByteArray() << 0;

    QTest::newRow("under the secret, from elsewhere")
        << true << Get << "/zefa/{secret}/" + report.mid(6) << away << "" << 200 << ok
        << QByteArray() << 1;
    QTest::newRow("message under the secret")
        << true << Post << "/zefa/{secret}/" + message.mid(6) << away << "message" << 200 << ok
        << QByteArray() << 1;
    // Once a secret is set, it replaces the rule about the peer: being on this machine no longer
    // helps, while the rows above are taken from elsewhere.
    QTest::newRow("with a secret, the plain prefix from this machine")
        << true << Get << report << here << "" << 403 << onlySecret << QByteArray() << 0;
    QTest::newRow("a wrong secret")
        << true << Get << "/zefa/" + QByteArray(32, '0') + '/' + report.mid(6) << here << "" << 403
        << onlySecret << QByteArray() << 0;
    QTest::newRow("the secret cut short")
        << true << Get << "/zefa/" + kSecret.left(31) + '/' + report.mid(6) << here << "" << 403
        << onlySecret << QByteArray() << 0;
    // Whoever knows the secret has passed the access check and is told that the script does not
    // exist.
    QTest::newRow("unknown script under the secret")
        << true << Get << QByteArray("/zefa/{secret}/pravelon2.php") << away << "" << 404
        << QByteArray("404 no such script") << QByteArray() << 0;

    // The board is new, so nothing is designated and the JSON must begin with a null.
    QTest::newRow("races") << false << Get << QByteArray("/api/races") << away << "" << 200
                           << QByteArray(R"({"designated":null)") << QByteArray() << 0;
    QTest::newRow("a write to the API")
        << false << Post << QByteArray("/api/races") << here << "" << 405
        << QByteArray("405 the API is read-only") << QByteArray("GET, HEAD") << 0;
    // Under /api/ the method is judged before the name: a PUT to an unknown name gets 405, while
    // the GET of the same name below gets 404.
    QTest::newRow("a write to no answer of the API")
        << false << Put << QByteArray("/api/nothing") << here << "" << 405
        << QByteArray("405 the API is read-only") << QByteArray("GET, HEAD") << 0;
    QTest::newRow("no such answer") << false << Get << QByteArray("/api/nothing") << away << ""
                                    << 404 << json404 << QByteArray() << 0;
    QTest::newRow("no such run") << false << Get << QByteArray("/api/races/AL/runs/1") << away << ""
                                 << 404 << json404 << QByteArray() << 0;
    // 426 asks the client to upgrade the connection; a plain GET without a WebSocket handshake
    // cannot be served here.
    QTest::newRow("the live socket as a plain GET")
        << false << Get << QByteArray("/live") << away << "" << 426
        << QByteArray("426 /live is a WebSocket") << QByteArray() << 0;
    QTest::newRow("the page") << false << Get << QByteArray("/") << away << "" << 200
                              << QByteArray("file index.html") << QByteArray() << 0;
    QTest::newRow("a file of the page") << false << Get << QByteArray("/app.js") << away << ""
                                        << 200 << QByteArray("file app.js") << QByteArray() << 0;
    QTest::newRow("no such file") << false << Get << QByteArray("/nothing.js") << away << "" << 404
                                  << QByteArray("404 not found") << QByteArray() << 0;
    // The page's files go the other way round from the API: the file is looked up first, so a POST
    // to a missing one gets 404 and a POST to an existing one, in the next row, gets 405.
    QTest::newRow("no such file, as a POST: still 404")
        << false << Post << QByteArray("/nothing.js") << away << "" << 404
        << QByteArray("404 not found") << QByteArray() << 0;
    QTest::newRow("a file of the page as a POST")
        << false << Post << QByteArray("/app.js") << away << "" << 405
        << QByteArray("405 method not allowed") << QByteArray("GET, HEAD") << 0;
}

void TstBoardRoutes::answersAndKeeps() {
    QFETCH(bool, secret);
    QFETCH(Method, method);
    QFETCH(QByteArray, target);
    QFETCH(QString, peer);
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, allow);
    QFETCH(int, kept);

    // A new Rig per row starts with an empty feed in a fresh directory; otherwise the count in
    // "kept" would depend on the rows that ran before.
    Rig rig(secret);
    const auto answer = rig.ask(request(method, target, peer, body));
    // QVERIFY leaves the function on failure, so the lines below can rely on there being an
    // answer.
    QVERIFY(answer);
    QCOMPARE(int(answer->status), status);
    QVERIFY2(answer->body.startsWith(text), answer->body.constData());
    // Stays empty when no Allow header is found, so rows with an empty "allow" column fail if the
    // answer brings a value nobody asked for.
    QByteArray allowed;
    for (const auto& [name, value] : answer->headers)
        if (name == "Allow") allowed = value;
    QCOMPARE(allowed, allow);
    QCOMPARE(int(rig.state().feed().size()), kept);
    for (const FeedEntry& entry : rig.state().feed()) {
        // Kept as the peer's IPv4 address, and without the secret: the feed is public.
        QCOMPARE(entry.peer, peer.startsWith(QLatin1String("::ffff:")) ? peer.mid(7) : peer);
        QVERIFY2(entry.target.startsWith(QLatin1String("/zefa/")) &&
                     !entry.target.contains(QString::fromLatin1(kSecret)),
                 qPrintable(entry.target));
    }
}

namespace {

// "Name: value" lines.
Headers headerLines(const QString& lines) {
    Headers headers;
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        headers << qMakePair(line.left(colon).toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
    return headers;
}

}  // namespace

// What a page in a browser on the board's machine can make it send, and requests under another
// site's name: each refused, nothing kept. The uploader's own requests (the headers it sends) pass.
void TstBoardRoutes::browsersAndForeignNamesAreRefused_data() {
    QTest::addColumn<Method>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("headers");
    // The host named in the request target itself when that is in absolute form; empty when the
    // target is just a path.
    QTest::addColumn<QString>("targetHost");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("kept");

    const QByteArray report = "/zefa/pravelon.php?tcode=AL2026121501&zek=001&status=DNQRF-1&run=1";
    const QByteArray message = "/zefa/KivratTextMSG.php?send=9:05:07";
    const QString uploader = QStringLiteral("Host: 127.0.0.1:8080\nConnection: close\n");

    QTest::newRow("the uploader's report") << Get << report << uploader << "" << 200 << 1;
    QTest::newRow("the uploader's message") << Post << message << uploader << "" << 200 << 1;
    // HTTP/1.0 does not require a Host header, so its absence is no reason to refuse.
    QTest::newRow("HTTP/1.0 without a Host") << Get << report << ""
                                             << "" << 200 << 1;
    // Port and trailing dot are set aside before the name is compared, leaving "localhost".
    QTest::newRow("the board's name with a trailing dot") << Get << report << "Host: localhost.:80"
                                                          << "" << 200 << 1;
    // Matches the configured "board.example.org" although the case differs, since host names are
    // case-insensitive.
    QTest::newRow("a public name") << Get << report << "Host: Board.Example.org"
                                   << "" << 200 << 1;
    QTest::newRow("cross-site image")
        << Get << report
        << "Host: 127.0.0.1\nSec-Fetch-Site: cross-site\nSec-Fetch-Mode: no-cors\n"
           "Sec-Fetch-Dest: image\nReferer: http://evil.example/"
        << "" << 403 << 0;
    // Neither Origin nor Referer is sent here, so Sec-Fetch-Site has to be enough for a refusal.
    QTest::newRow("image from a file:// page")
        << Get << report << "Host: 127.0.0.1\nSec-Fetch-Site: cross-site\nSec-Fetch-Dest: image"
        << "" << 403 << 0;
    QTest::newRow("no-cors fetch from another loopback address")
        << Get << report
        << "Host: 127.0.0.1\nSec-Fetch-Site: same-site\nSec-Fetch-Mode: no-cors\n"
           "Origin: http://127.0.0.2"
        << "" << 403 << 0;
    QTest::newRow("form POST")
        << Post << message
        << "Host: 127.0.0.1\nSec-Fetch-Site: cross-site\nSec-Fetch-Mode: navigate\n"
           "Origin: null"
        << "" << 403 << 0;
    QTest::newRow("Origin alone") << Get << report << "Host: 127.0.0.1\nOrigin: http://evil.example"
                                  << "" << 403 << 0;
    // The Referer names the board's own address and still leads to a refusal: for reports it
    // counts that a page caused the request, not which page.
    QTest::newRow("Referer alone") << Get << report << "Host: 127.0.0.1\nReferer: http://127.0.0.1/"
                                   << "" << 403 << 0;
    QTest::newRow("even from the board's own page")
        << Get << report << "Host: 127.0.0.1\nSec-Fetch-Site: same-origin\nOrigin: http://127.0.0.1"
        << "" << 403 << 0;
    // "none" is what a browser sends when the user started the request and no page did, so it is
    // taken like a client without these headers.
    QTest::newRow("typed into the address bar")
        << Get << report << "Host: 127.0.0.1\nSec-Fetch-Site: none"
        << "" << 200 << 1;
    QTest::newRow("foreign Host (DNS rebinding)") << Get << report << "Host: evil.example"
                                                  << "" << 421 << 0;
    QTest::newRow("foreign Host with the board's port")
        << Get << report << "Host: evil.example:8080"
        << "" << 421 << 0;
    // The name must match as a whole; comparing just the beginning would let
    // "localhost.evil.example" through as "localhost".
    QTest::newRow("the board's name as a prefix") << Get << report << "Host: localhost.evil.example"
                                                  << "" << 421 << 0;
    // The Host header is acceptable here, but the host in the target is checked as well and leads
    // to the 421.
    QTest::newRow("absolute-form target for another host") << Get << report << "Host: 127.0.0.1"
                                                           << "evil.example" << 421 << 0;
    QTest::newRow("absolute-form target for the board") << Get << report << "Host: 127.0.0.1"
                                                        << "[::1]" << 200 << 1;
    // Not among the configured names; it is accepted because the test sets the request's local
    // address to 10.0.0.9.
    QTest::newRow("the address it came in on") << Get << report << "Host: 10.0.0.9:8080"
                                               << "" << 200 << 1;
    // The check of the name covers reading as well, not just reports, so a foreign name cannot be
    // used to read the API.
    QTest::newRow("foreign Host reading the API")
        << Get << QByteArray("/api/races") << "Host: evil.example"
        << "" << 421 << 0;
}

void TstBoardRoutes::browsersAndForeignNamesAreRefused() {
    QFETCH(Method, method);
    QFETCH(QByteArray, target);
    QFETCH(QString, headers);
    QFETCH(QString, targetHost);
    QFETCH(int, status);
    QFETCH(int, kept);

    BoardServerConfig config;
    config.names = QStringList{QStringLiteral("board.example.org")};
    Rig rig(false, config);
    // The peer is this machine in every row, so a refusal comes from the headers or the target's
    // host and not from the peer rule.
    HttpRequest r = request(method, target, QStringLiteral("127.0.0.1"),
                            method == Post ? QStringLiteral("message") : QString());
    // Appended and not assigned: for a message, request() has already set the Content-Type,
    // without which the body could not be parsed.
    r.headers += headerLines(headers);
    r.targetHost = targetHost;
    r.local = QHostAddress(QStringLiteral("10.0.0.9"));
    const auto answer = rig.ask(r);
    QVERIFY(answer);
    QCOMPARE(int(answer->status), status);
    QCOMPARE(int(rig.state().feed().size()), kept);
}

// Operator access differs from reports: the board's own page may write, provided that
// Sec-Fetch-Site says same-origin and the Origin matches the board's scheme, host and port. The
// rows vary one of these at a time where they can.
void TstBoardRoutes::operatorWritesComeFromTheBoardsOwnPages_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<bool>("taken");

    const QString here = QStringLiteral("127.0.0.1");
    QTest::newRow("a client without marks") << false << here << "Host: 127.0.0.1:8080" << true;
    QTest::newRow("the board's own page")
        << false << here
        << "Host: 127.0.0.1:8080\nSec-Fetch-Site: same-origin\nOrigin: http://127.0.0.1:8080"
        << true;
    QTest::newRow("the board's own page over TLS")
        << true << here << "Host: localhost\nSec-Fetch-Site: same-origin\nOrigin: https://localhost"
        << true;
    // Host and Sec-Fetch-Site are the same as in the row before; just the scheme differs. A TLS
    // board expects "https" in the Origin.
    QTest::newRow("http origin on a TLS board")
        << true << here << "Host: localhost\nSec-Fetch-Site: same-origin\nOrigin: http://localhost"
        << false;
    // The Origin matches exactly, yet "same-site" is refused, so a matching Origin does not make
    // up for the wrong Sec-Fetch-Site.
    QTest::newRow("same-site page")
        << false << here
        << "Host: 127.0.0.1:8080\nSec-Fetch-Site: same-site\nOrigin: http://127.0.0.1:8080"
        << false;
    QTest::newRow("cross-site page")
        << false << here << "Host: 127.0.0.1:8080\nSec-Fetch-Site: cross-site\nOrigin: null"
        << false;
    // The reverse case: Sec-Fetch-Site is right, but port 9090 is not the 8080 of the Host header.
    QTest::newRow("another port's origin")
        << false << here
        << "Host: 127.0.0.1:8080\nSec-Fetch-Site: same-origin\nOrigin: http://127.0.0.1:9090"
        << false;
    QTest::newRow("Referer only") << false << here
                                  << "Host: 127.0.0.1:8080\nReferer: http://127.0.0.1:8080/admin"
                                  << false;
    // The headers are those of the first row, which is taken; the peer alone makes the difference.
    QTest::newRow("from elsewhere")
        << false << QStringLiteral("10.0.0.7") << "Host: 127.0.0.1:8080" << false;
}

void TstBoardRoutes::operatorWritesComeFromTheBoardsOwnPages() {
    QFETCH(bool, tls);
    QFETCH(QString, peer);
    QFETCH(QString, headers);
    QFETCH(bool, taken);

    // The rules are asked directly, without a Rig, so this covers the decision about access and
    // not what the routes do with the request afterwards.
    const AccessRules rules("/zefa/", {}, {}, tls);
    HttpRequest r = request(Put, "/admin/startlist", peer, QString());
    r.headers = headerLines(headers);
    const auto refusal = rules.refusal(Access::Operator, r);
    // refusal() gives nothing when the request is taken. The check holds when exactly one of
    // "refused" and "taken" is true; on failure it prints the refusal's body, or "taken" if there
    // was none.
    QVERIFY2(refusal.has_value() != taken, refusal ? refusal->body.constData() : "taken");
}

// A browser sends no Origin with a same-origin read, so /admin's own reads of its feed are taken
// on Sec-Fetch-Site alone; a write without its Origin is not.
void TstBoardRoutes::theOperatorPageReadsWithoutAnOrigin_data() {
    QTest::addColumn<bool>("write");
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("taken");
    // This row and the next carry identical headers; the method decides between them.
    QTest::newRow("same-origin read") << false << "same-origin" << true;
    QTest::newRow("same-origin write without Origin") << true << "same-origin" << false;
    QTest::newRow("same-site read") << false << "same-site" << false;
    QTest::newRow("cross-site read") << false << "cross-site" << false;
}

void TstBoardRoutes::theOperatorPageReadsWithoutAnOrigin() {
    QFETCH(bool, write);
    QFETCH(QString, site);
    QFETCH(bool, taken);
    const AccessRules rules("/zefa/", {}, {}, false);
    // Method and target change together: a PUT to a race or a GET of the feed. The access class is
    // passed to refusal() separately and is Operator for both.
    HttpRequest r = request(write ? Put : Get, write ? "/api/races/X" : "/zefa/api/feed",
                            QStringLiteral("127.0.0.1"), QString());
    // No row has an Origin. The Referer is there as a browser would send it and must not spoil the
    // same-origin read, although a Referer without other marks is refused in the table for writes.
    r.headers = headerLines("Host: 127.0.0.1:8080\nSec-Fetch-Site: " + site +
                            "\nReferer: http://127.0.0.1:8080/admin");
    const auto refusal = rules.refusal(Access::Operator, r);
    QVERIFY2(refusal.has_value() != taken, refusal ? refusal->body.constData() : "taken");
}

// Creates a QCoreApplication without any GUI, so the test runs without a display while qWaitFor
// still has an event loop to deliver late answers.
QTEST_GUILESS_MAIN(TstBoardRoutes)
#include "tst_board_routes.moc"
