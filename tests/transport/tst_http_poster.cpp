// The text messages' POST against a server inside the test: the request compared whole, byte
// for byte, and every way an answer can fail.

#include <QtTest>
#include <string>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "support/loopback_http_server.h"
#include "transport/http_poster.h"

using sokuho::HttpPoster;
using sokuho::test::LoopbackHttpServer;
using Answer = LoopbackHttpServer::Answer;
using Mode = LoopbackHttpServer::Mode;

// Real posts from an HttpPoster go to an HTTP server inside the test process, and what that server
// received is checked against what should have gone out. A test picks the server's answer, posts
// through postFailure, which turns a thrown error into a string, and then reads the recorded
// requests and connections. Success is a null string, so the tests compare with QString(). init()
// builds a new server before each data row and takes the base URL from it. The metatype
// declaration lets a whole Answer be a column of a test table.
Q_DECLARE_METATYPE(LoopbackHttpServer::Answer)

namespace {

// The body's delimiter lines put two more hyphens in front of this, so they begin with ten. The
// expected Content-Type header in sendsTheRequestByteForByte spells the value out again and has to
// change with it.
const std::string kBoundary = "--------121526090507123";

// Wraps the text as the only part of a multipart form. Of the two CR LF after the text, the last
// belongs to the closing delimiter and the first to the part itself, so "x" travels as "x" plus CR
// LF.
std::string messageBody(const std::string& text) {
    return "--" + kBoundary + "\r\n" +
           "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n" +
           "Content-Type: FILE\r\n\r\n" + text + "\r\n\r\n--" + kBoundary + "--\r\n";
}

// The error text of a post, or a null string when it succeeded.
QString postFailure(HttpPoster& poster, const std::string& url,
                    const std::string& body = messageBody("x")) {
    try {
        poster.post(url, kBoundary, body);
        return {};
    } catch (const sokuho::Error& e) {
        // A null error text would read as success to the callers, so it is given words of its own.
        return e.text().isNull() ? QStringLiteral("(empty error)") : e.text();
    }
}

}  // namespace

// Qt Test runs each _data slot first to fill the table for the slot of the same name. init() and
// cleanup() then run around every row, not just around every function.
class TstHttpPoster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsTheRequestByteForByte_data();
    void sendsTheRequestByteForByte();
    void sendsCookiesBackOnceSet();
    void succeedsOn_data();
    void succeedsOn();
    void failsOn_data();
    void failsOn();
    void refusesBeforeSendingAByte_data();
    void refusesBeforeSendingAByte();

private:
    // Held by pointer so that a test can swap in a new server halfway, as failsOn does.
    std::unique_ptr<LoopbackHttpServer> server_;
    // Ends in a slash, so paths are appended without a leading one. It is only set in init() and
    // goes stale once server_ is replaced.
    std::string base_;
};

void TstHttpPoster::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

void TstHttpPoster::init() {
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    base_ = server_->baseUrlBytes();
}

// Dropping the server also drops its recorded requests and its chosen answer, so the counts in the
// next row start from zero.
void TstHttpPoster::cleanup() {
    server_.reset();
}

void TstHttpPoster::sendsTheRequestByteForByte_data() {
    QTest::addColumn<std::string>("path");     // after the base URL
    QTest::addColumn<std::string>("target");   // as the request line must carry it
    QTest::addColumn<std::string>("message");  // the message file's line

    // The text is in CP932 bytes, so this row also shows that the body passes unconverted and that
    // Content-Length counts bytes, not characters.
    QTest::newRow("fixed text") << std::string("zefa/KivratTextMSG.php?send=9:05:07")
                                << std::string("/zefa/KivratTextMSG.php?send=9:05:07")
                                << sokuho::text::cp932("スタートNo.１ 準備完了");
    // Without any text the body is still 151 bytes long: the delimiters, the part's two headers
    // and the line ends.
    QTest::newRow("empty text") << std::string("zefa/KivratTextMSG.php?send=23:59:59")
                                << std::string("/zefa/KivratTextMSG.php?send=23:59:59")
                                << std::string();
    // A raw blank would end the target early in the request line, so it has to go out as %20.
    QTest::newRow("a blank in the stamp cannot break the request line")
        << std::string("zefa/KivratTextMSG.php?send= 9:05:07")
        << std::string("/zefa/KivratTextMSG.php?send=%209:05:07") << std::string("a");
    // The path is sent as joined; the poster must not put in the slash that seems to be missing.
    QTest::newRow("base URL without its slash")
        << std::string("zefaKivratTextMSG.php?send=9:05:07")
        << std::string("/zefaKivratTextMSG.php?send=9:05:07") << std::string("a");
}

void TstHttpPoster::sendsTheRequestByteForByte() {
    QFETCH(std::string, path);
    QFETCH(std::string, target);
    QFETCH(std::string, message);

    const std::string body = messageBody(message);
    HttpPoster poster;
    QCOMPARE(postFailure(poster, base_ + path, body), QString());

    // Compared as raw bytes, so the order and spelling of the headers count as much as their
    // values. Length and port are worked out here because they differ from row to row and run to
    // run.
    const std::string expected =
        "POST " + target + " HTTP/1.0\r\n" +
        "Connection: keep-alive\r\n"
        "Content-Type: multipart/form-data; boundary=--------121526090507123\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n" +
        "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n" +
        "Accept: text/html, */*\r\n"
        "Accept-Encoding: identity\r\n"
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
        "\r\n" +
        body;
    // Checked before the first request is indexed, since a failed QCOMPARE leaves the function.
    QCOMPARE(server_->requests().size(), 1);
    QCOMPARE(server_->requests()[0].raw, QByteArray::fromStdString(expected));
    QCOMPARE(server_->connectionCount(), 1);
}

// One poster makes all the posts but the last. A cookie arrives in the answer, after the request
// has gone, so each step sees the cookies of the steps before it, not those of its own answer.
void TstHttpPoster::sendsCookiesBackOnceSet() {
    HttpPoster poster;
    const std::string url = base_ + "zefa/KivratTextMSG.php?send=9:05:07";

    server_->setAnswer(Answer::setCookie("sid=abc123; Path=/; HttpOnly"));
    QCOMPARE(postFailure(poster, url), QString());
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray());

    server_->setAnswer(Answer::setCookie("lang=ja"));
    QCOMPARE(postFailure(poster, url), QString());
    // Only name and value come back; Path and HttpOnly are for the client and stay out of the
    // header.
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray("sid=abc123"));
    // The Cookie header comes last, right before the blank line.
    QVERIFY(server_->requests().last().raw.contains(
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\nCookie: sid=abc123\r\n\r\n"));

    // This request still carries the old sid. The new value shows in the next one, where it keeps
    // its place ahead of lang.
    server_->setAnswer(Answer::setCookie("sid=renewed"));
    QCOMPARE(postFailure(poster, url), QString());
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray("sid=abc123; lang=ja"));

    // Max-Age=0 deletes the cookie, which again shows one request later.
    server_->setAnswer(Answer::setCookie("lang=gone; Max-Age=0"));
    QCOMPARE(postFailure(poster, url), QString());
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray("sid=renewed; lang=ja"));

    server_->setMode(Mode::Ok);
    QCOMPARE(postFailure(poster, url), QString());
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray("sid=renewed"));

    // Kept for this poster's run only.
    HttpPoster fresh;
    QCOMPARE(postFailure(fresh, url), QString());
    QCOMPARE(server_->requests().last().header("Cookie"), QByteArray());
}

void TstHttpPoster::succeedsOn_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("200") << Answer::of(Mode::Ok);
    QTest::newRow("204") << Answer::of(Mode::Ok, 204);
    QTest::newRow("100 Continue, then 200") << Answer::of(Mode::ContinueThenOk);
    QTest::newRow("body read to the close, no length")
        << Answer::rawBytes("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>ok</html>");
    QTest::newRow("chunked body") << Answer::rawBytes(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n");
    QTest::newRow("a slow answer within the limit") << Answer::slow(50);
    // The status line decides; the body is not waited for.
    QTest::newRow("body cut short")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
    QTest::newRow("body that never ends") << Answer::endlessBody();
    // The cast comes before the shift, so 2147483648, one more than a signed 32-bit integer holds,
    // is computed in 64 bits.
    QTest::newRow("body announced at 2 GB") << Answer::endlessBody(qint64(2) << 30);
}

void TstHttpPoster::succeedsOn() {
    QFETCH(Answer, answer);
    server_->setAnswer(answer);
    HttpPoster poster;
    QCOMPARE(postFailure(poster, base_ + "zefa/KivratTextMSG.php?send=9:05:07"), QString());
    QCOMPARE(server_->requests().size(), 1);
}

// The reason is only a piece of the expected error text, so the rest of the wording is free to
// change.
void TstHttpPoster::failsOn_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason");

    QTest::newRow("redirect, not followed")
        << Answer::redirect("/zefa/elsewhere.php") << "HTTP 302";
    // The status alone would pass; the Location header is what makes this a failure.
    QTest::newRow("200 naming a Location")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\nLocation: /zefa/x.php\r\nContent-Length: 0\r\n\r\n")
        << "Location";
    QTest::newRow("server error") << Answer::withStatus(500) << "HTTP 500";
    QTest::newRow("not found") << Answer::withStatus(404) << "HTTP 404 Not Found";
    QTest::newRow("nobody listens") << Answer::of(Mode::Refuse) << "refused";
    QTest::newRow("never answers") << Answer::of(Mode::Stall) << "timed out after 300 ms";
    QTest::newRow("closed without an answer") << Answer::rawBytes("") << "without an answer";
    // A good status line is not enough until the blank line ends the head, unlike a body cut
    // short, which succeeds.
    QTest::newRow("a bare status line")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\n") << "before the answer's head was complete";
    QTest::newRow("a 200 after the limit") << Answer::slow(600) << "timed out after 300 ms";
    QTest::newRow("not HTTP") << Answer::rawBytes("<html>ok</html>\r\n") << "not an HTTP answer";
}

void TstHttpPoster::failsOn() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    server_->setAnswer(answer);
    // The timeout rows expect this 300 in the error text, and the slow row's 600 must stay above
    // it.
    HttpPoster poster(HttpPoster::TimeLimits{1000, 300});
    const QString failure = postFailure(poster, base_ + "zefa/KivratTextMSG.php?send=9:05:07");
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    // Posted once, whatever came back.
    QCOMPARE(server_->requests().size(), answer.mode == Mode::Refuse ? 0 : 1);

    // A failure leaves the poster usable for the next message.
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    // The URL comes from the new server because base_ still names the one just replaced.
    QCOMPARE(postFailure(poster, server_->baseUrlBytes() + "zefa/KivratTextMSG.php?send=9:05:08"),
             QString());
}

void TstHttpPoster::refusesBeforeSendingAByte_data() {
    QTest::addColumn<std::string>("url");  // ":0/" stands for the server's port
    QTest::addColumn<QString>("reason");

    // Copied as it stands into a Host header, this host would add a header line of its own.
    QTest::newRow("CR LF in the host")
        << std::string("http://127.0.0.1\r\nX-Injected: 1\r\n:0/zefa/KivratTextMSG.php")
        << "refused";
    QTest::newRow("blank before the port") << std::string("http://127.0.0.1 :0/zefa/") << "refused";
    QTest::newRow("not a URL") << std::string("zefa/KivratTextMSG.php?send=9:05:07") << "not a URL";
}

// The loop ends because a real port leaves no ":0/" behind: with port 50000 the text becomes
// ":50000/". The row that is not a URL has no such mark and stays as it is.
void TstHttpPoster::refusesBeforeSendingAByte() {
    QFETCH(std::string, url);
    QFETCH(QString, reason);
    // The port in the refused rows is the server's too, so any byte would be seen there.
    for (std::size_t at; (at = url.find(":0/")) != std::string::npos;)
        url.replace(at, 3, ':' + std::to_string(server_->port()) + '/');

    HttpPoster poster;
    const QString failure = postFailure(poster, url);
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    // The error text must stay on one line even when the URL it is about contains a line break.
    QVERIFY(!failure.contains(QLatin1Char('\n')));
    // Stricter than counting requests: not even a connection may have been opened.
    QCOMPARE(server_->connectionCount(), 0);
}

QTEST_GUILESS_MAIN(TstHttpPoster)
#include "tst_http_poster.moc"
