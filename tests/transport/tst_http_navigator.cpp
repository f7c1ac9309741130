// Report URLs sent as GETs to a server inside the test: what arrives, and what counts as sent.

#include <QtTest>
#include <string>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "support/loopback_http_server.h"
#include "transport/http_navigator.h"
#include "transport/send_failure.h"

using sokuho::HttpNavigator;
using sokuho::test::LoopbackHttpServer;
using Answer = LoopbackHttpServer::Answer;
using Mode = LoopbackHttpServer::Mode;
using sokuho::SendFailureKind;

// QtTest passes row values through QVariant, so a type used in addColumn() and QFETCH must be
// declared as a metatype.
Q_DECLARE_METATYPE(LoopbackHttpServer::Answer)
Q_DECLARE_METATYPE(sokuho::SendFailureKind)

namespace {

// Turns the outcome of navigate() into text that QCOMPARE can show: a null string for success,
// else the error's text. An error with null text gets a placeholder, or it would look like
// success. `kind` is written only on failure.
QString navigateFailure(HttpNavigator& navigator, const std::string& url,
                        SendFailureKind* kind = nullptr) {
    try {
        navigator.navigate(url);
        return {};
    } catch (const sokuho::Error& e) {
        if (kind) *kind = sokuho::sendFailureKind(e);
        return e.text().isNull() ? QStringLiteral("(empty error)") : e.text();
    }
}

}  // namespace

// Each row of a test runs between its own init() and cleanup(), so the server's counts start
// afresh. The _data functions run before init(), when no port is known yet; their rows therefore
// hold paths, or ":0/" where the port belongs.
class TstHttpNavigator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deliversTheTarget_data();
    void deliversTheTarget();
    void followsRedirects_data();
    void followsRedirects();
    void showsEachRedirect();
    void redirectsOnlyToHttp_data();
    void redirectsOnlyToHttp();
    void succeedsOnTheStatusLine_data();
    void succeedsOnTheStatusLine();
    void failsOn_data();
    void failsOn();
    void goesThroughTheSystemProxy();
    void refusesBeforeSendingAByte_data();
    void refusesBeforeSendingAByte();
    void reachesIpv6Loopback();
    void aReportSentDuringTheWaitLeavesTheFirstIntact();

private:
    std::unique_ptr<LoopbackHttpServer> server_;
    // Held as bytes, because a row may append CP932 bytes that are not valid UTF-8.
    std::string base_;
};

void TstHttpNavigator::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

void TstHttpNavigator::init() {
    server_ = std::make_unique<LoopbackHttpServer>();
    // A failed check here makes QtTest skip the test's body, so the tests can count on a listening
    // server.
    QVERIFY(server_->start());
    // Ends in a slash, so what the tests append starts without one: "zefa/x" arrives as "/zefa/x".
    base_ = server_->baseUrlBytes();
}

void TstHttpNavigator::cleanup() {
    server_.reset();
}

void TstHttpNavigator::deliversTheTarget_data() {
    QTest::addColumn<std::string>("path");  // after the base URL, as the log line holds it
    QTest::addColumn<QByteArray>("target");

    // Only the blanks are escaped: " 1:21.77" becomes "%201:21.77", as a colon may stand in a
    // query.
    QTest::newRow("finish line with the compact time's blanks")
        << std::string(
               "zefa/pravelon.php?tcode=AL2026121501&zek=001&st1= 1:21.77&st2=&ttime= "
               "1:21.77&fl=F&timeod=00:01:21.77&altime=10:00:00.0000&run=1&status=FINISH1"
               "&send=9:05:07")
        << QByteArray(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=001&st1=%201:21.77&st2=&ttime=%20"
               "1:21.77&fl=F&timeod=00:01:21.77&altime=10:00:00.0000&run=1&status=FINISH1"
               "&send=9:05:07");
    QTest::newRow("next starter")
        << std::string(
               "zefa/pravelon.php?tcode=AL2026121501&zek=002&status=NEXTSTN&run=1&send=9:05:07")
        << QByteArray(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=002&status="
               "NEXTSTN&run=1&send=9:05:07");
    // In CP932 ソ is the bytes 83 5C, the second of which is a backslash in ASCII. Both must arrive
    // escaped as they are, not turned into UTF-8 first.
    QTest::newRow("Japanese CP932 bytes")
        << sokuho::text::cp932("zefa/pravelon.php?name=ソ取消&send=9:05:07")
        << QByteArray("/zefa/pravelon.php?name=%83%5C%8E%E6%8F%C1&send=9:05:07");
    // Escapes are neither decoded nor escaped again: %41 does not become "A", and %3d keeps its
    // small letter.
    QTest::newRow("existing escapes kept as written")
        << std::string("zefa/pravelon.php?a=%20%2F%3d%7e%41&send=9:05:07")
        << QByteArray("/zefa/pravelon.php?a=%20%2F%3d%7e%41&send=9:05:07");
    // The percent sign is followed by "&b", not by two hex digits, so it is no escape and becomes
    // %25. A raw hash would start a fragment and cut off the rest of the query.
    QTest::newRow("lone percent and hash are data")
        << std::string("zefa/pravelon.php?a=50%&b=#1&tdummy=9:05:07")
        << QByteArray("/zefa/pravelon.php?a=50%25&b=%231&tdummy=9:05:07");
    // Sent raw, the CR LF would end the request line and turn the rest into a header.
    QTest::newRow("a line break in the query stays inside the target")
        << std::string("zefa/pravelon.php?a=1\r\nX-Injected: 1")
        << QByteArray("/zefa/pravelon.php?a=1%0D%0AX-Injected:%201");
    // None of these is escaped, not even the second question mark, which is plain data inside a
    // query.
    QTest::newRow("brackets, quotes and sub-delimiters pass")
        << std::string("zefa/pravelon.php?a=[1]&b='x'&c=(y)!*,;:@/?z")
        << QByteArray("/zefa/pravelon.php?a=[1]&b='x'&c=(y)!*,;:@/?z");
    QTest::newRow("brackets in the path")
        << std::string("zefa/a[1].php?b=[2]") << QByteArray("/zefa/a[1].php?b=[2]");
    QTest::newRow("base URL only") << std::string() << QByteArray("/");
}

void TstHttpNavigator::deliversTheTarget() {
    QFETCH(std::string, path);
    QFETCH(QByteArray, target);
    HttpNavigator navigator;
    QCOMPARE(navigateFailure(navigator, base_ + path), QString());
    // Comparing the whole list also proves that exactly one request arrived, which makes the index
    // 0 below valid.
    QCOMPARE(server_->receivedTargets(), QList<QByteArray>{target});
    QCOMPARE(server_->requests()[0].method, QByteArray("GET"));
    QVERIFY(server_->requests()[0].header("X-Injected").isEmpty());
}

void TstHttpNavigator::followsRedirects_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("absolute");
    QTest::newRow("302 to a path") << 302 << false;
    QTest::newRow("301 to a path") << 301 << false;
    QTest::newRow("303 to a full URL") << 303 << true;
    QTest::newRow("307 to a full URL") << 307 << true;
}

void TstHttpNavigator::followsRedirects() {
    QFETCH(int, status);
    QFETCH(bool, absolute);
    const QByteArray to = "/zefa/new.php?x=1";
    // baseUrl() ends in a slash and `to` starts with one, so mid(1) drops the second before they
    // are joined.
    server_->setAnswerFor(
        "/zefa/old.php",
        Answer::redirect(absolute ? server_->baseUrl().toUtf8() + to.mid(1) : to, status));
    HttpNavigator navigator;
    QCOMPARE(navigateFailure(navigator, base_ + "zefa/old.php?st1= 1:21.77"), QString());
    // The old query is not carried over: the second request has only what the Location held.
    QCOMPARE(server_->receivedTargets(),
             (QList<QByteArray>{"/zefa/old.php?st1=%201:21.77", "/zefa/new.php?x=1"}));
}

void TstHttpNavigator::showsEachRedirect() {
    server_->setAnswerFor("/zefa/old.php", Answer::redirect("/zefa/mid.php", 301));
    // A relative Location resolves against the URL that answered: "new.php" from /zefa/mid.php is
    // /zefa/new.php. The fragment "#top" is expected neither in the observer's URL nor in the
    // request.
    server_->setAnswerFor("/zefa/mid.php", Answer::redirect("new.php?x=1#top", 307));
    HttpNavigator navigator;
    QStringList seen;
    // The observer gets the status of the redirecting answer and the full URL it leads to, so
    // three requests give two entries.
    navigator.setRedirectObserver([&](int status, const std::string& url) {
        seen << QStringLiteral("%1 %2").arg(status).arg(QString::fromStdString(url));
    });
    QCOMPARE(navigateFailure(navigator, base_ + "zefa/old.php"), QString());
    QCOMPARE(seen, (QStringList{"301 " + server_->baseUrl() + "zefa/mid.php",
                                "307 " + server_->baseUrl() + "zefa/new.php?x=1"}));
    QCOMPARE(server_->receivedTargets(),
             (QList<QByteArray>{"/zefa/old.php", "/zefa/mid.php", "/zefa/new.php?x=1"}));
}

void TstHttpNavigator::redirectsOnlyToHttp_data() {
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("reason");
    QTest::newRow("to a file") << QByteArray("file:///etc/passwd") << "not a URL";
    QTest::newRow("to another scheme") << QByteArray("ftp://127.0.0.1/x") << "not a URL";
    QTest::newRow("a line break in the host")
        << QByteArray("http://127.0.0.1%0D%0AX-Injected:%201/") << "";
}

void TstHttpNavigator::redirectsOnlyToHttp() {
    QFETCH(QByteArray, location);
    QFETCH(QString, reason);
    server_->setAnswerFor("/zefa/old.php", Answer::redirect(location));
    HttpNavigator navigator(2000);
    const QString failure = navigateFailure(navigator, base_ + "zefa/old.php");
    QVERIFY2(!failure.isEmpty() && failure.contains(reason), qPrintable(failure));
    // Only the request for old.php reached this server; the redirect brought no second one.
    QCOMPARE(server_->requests().size(), 1);
}

void TstHttpNavigator::succeedsOnTheStatusLine_data() {
    QTest::addColumn<Answer>("answer");
    QTest::newRow("200 whose body never ends") << Answer::endlessBody();
    // 2 << 30 is 2147483648, one more than a signed 32-bit integer holds, hence the qint64 before
    // the shift.
    QTest::newRow("200 announcing a 2 GB body") << Answer::endlessBody(qint64(2) << 30);
    // Ten bytes are announced and four arrive.
    QTest::newRow("200 whose body is cut short")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
    // A chunk starts with its size in hex digits, which "zz" is not.
    QTest::newRow("200 whose chunks are garbage")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    // The 100 is an interim answer; the result has to come from the 200 after it.
    QTest::newRow("100 Continue, then 200") << Answer::of(Mode::ContinueThenOk);
    QTest::newRow("204") << Answer::of(Mode::Ok, 204);
}

void TstHttpNavigator::succeedsOnTheStatusLine() {
    // The server has taken the report once its status line says so; a body that takes longer
    // than the limit to arrive (or never ends) must not turn that into a failure.
    QFETCH(Answer, answer);
    server_->setAnswer(answer);
    HttpNavigator navigator(3000);
    QCOMPARE(navigateFailure(navigator, base_ + "zefa/pravelon.php?zek=001"), QString());
    // A broken or endless body must not make the navigator send the report again.
    QCOMPARE(server_->requests().size(), 1);
}

void TstHttpNavigator::failsOn_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<SendFailureKind>("kind");
    QTest::addColumn<int>("requests");  // as the server counted them
    // Of the statuses here 400, 403, 404 and 410 are permanent. 408, 429, 500 and 503, the
    // redirect failures, broken answers, time-outs and refused connections may be tried again.
    const auto retry = SendFailureKind::Retryable;
    const auto never = SendFailureKind::Permanent;

    QTest::newRow("garbage, then closed")
        << Answer::rawBytes("FOO BAR\r\n\r\n") << "not an HTTP answer" << retry << 1;
    QTest::newRow("a status of letters, then closed")
        << Answer::rawBytes("HTTP/1.1 2OO OK\r\nContent-Length: 0\r\n\r\n") << "not an HTTP answer"
        << retry << 1;
    // The blank line that ends the headers never comes, so even a 200 does not count as sent here.
    QTest::newRow("a bare status line, then closed")
        << Answer::rawBytes("HTTP/1.1 200 OK\r\n") << "closed" << retry << 1;
    QTest::newRow("closed without an answer") << Answer::rawBytes("") << "closed" << retry << 1;
    // The answer takes 600 ms, twice the limit that failsOn() sets for time-outs.
    QTest::newRow("200 after the limit")
        << Answer::slow(600) << "timed out after 300 ms" << retry << 1;
    QTest::newRow("never answers")
        << Answer::of(Mode::Stall) << "timed out after 300 ms" << retry << 1;
    QTest::newRow("nobody listens")
        << Answer::of(Mode::Refuse) << "connection refused" << retry << 0;
    QTest::newRow("400") << Answer::withStatus(400) << "HTTP 400 Bad Request" << never << 1;
    QTest::newRow("403") << Answer::withStatus(403) << "HTTP 403 Forbidden" << never << 1;
    QTest::newRow("404") << Answer::withStatus(404) << "HTTP 404 Not Found" << never << 1;
    QTest::newRow("410") << Answer::withStatus(410) << "HTTP 410 Gone" << never << 1;
    QTest::newRow("408 asks to come back") << Answer::withStatus(408) << "HTTP 408" << retry << 1;
    QTest::newRow("429 asks to come back") << Answer::withStatus(429) << "HTTP 429" << retry << 1;
    QTest::newRow("500") << Answer::withStatus(500) << "HTTP 500" << retry << 1;
    QTest::newRow("503") << Answer::withStatus(503) << "HTTP 503 Service Unavailable" << retry << 1;
    // With nowhere to go, the redirect is reported as a failure under its own status.
    QTest::newRow("a redirect without a Location")
        << Answer::rawBytes("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n") << "HTTP 302"
        << retry << 1;
    // The same answer meets each request, so the chain ends only at the limit: the first request
    // plus kMaxRedirects followed ones.
    QTest::newRow("redirect to itself for ever")
        << Answer::redirect("/zefa/pravelon.php") << "too many redirects" << retry
        << HttpNavigator::kMaxRedirects + 1;
}

void TstHttpNavigator::failsOn() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    QFETCH(SendFailureKind, kind);
    QFETCH(int, requests);
    server_->setAnswer(answer);
    // Only the time-outs need the short limit; the others must fail for their own reason even
    // on a slow (instrumented) build, where twenty redirects can take longer than 300 ms.
    HttpNavigator navigator(reason.startsWith(QLatin1String("timed out")) ? 300 : 10'000);
    // A navigation that wrongly succeeded would leave this value as it is, but the check of the
    // reason fails before `seen` is compared.
    SendFailureKind seen = SendFailureKind::Retryable;
    const QString failure = navigateFailure(navigator, base_ + "zefa/pravelon.php?zek=001", &seen);
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    QCOMPARE(seen, kind);
    // One attempt, one request on the wire: nothing is sent again behind the operator's back.
    QCOMPARE(server_->requests().size(), requests);

    // The navigator goes on working after a failure.
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    // base_ still names the server that was replaced, so the URL is built from the new one.
    QCOMPARE(navigateFailure(navigator, server_->baseUrlBytes() + "zefa/pravelon.php?zek=002"),
             QString());
}

void TstHttpNavigator::goesThroughTheSystemProxy() {
    // The loopback server plays the proxy; the server named in the URL (an address nobody
    // listens on) is reached only through it, as the absolute URI of the request line.
    if (QSysInfo::kernelType() == QLatin1String("winnt"))
        QSKIP("Windows' system proxy is the Internet settings' one, not http_proxy");
    const QString proxy = QStringLiteral("http://%1:%2").arg(server_->host()).arg(server_->port());
    qputenv("http_proxy", proxy.toUtf8());
    // Either variable could exempt the target's address from the proxy, whatever the machine has
    // set.
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    HttpNavigator navigator;
    const QString failure = navigateFailure(navigator, "http://127.0.0.2:9/zefa/pravelon.php?a= 1");
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave the
    // proxy set for the tests that follow.
    qunsetenv("http_proxy");
    QCOMPARE(failure, QString());
    QCOMPARE(server_->receivedTargets(),
             QList<QByteArray>{"http://127.0.0.2:9/zefa/pravelon.php?a=%201"});
    // Host names the server in the URL, not the proxy that took the connection.
    QCOMPARE(server_->requests()[0].header("Host"), QByteArray("127.0.0.2:9"));
}

void TstHttpNavigator::refusesBeforeSendingAByte_data() {
    QTest::addColumn<std::string>("url");  // ":0/" stands for the server's port
    QTest::addColumn<QString>("reason");

    QTest::newRow("CR LF in the host")
        << std::string("http://127.0.0.1\r\nX-Injected: 1\r\n:0/zefa/pravelon.php?zek=001")
        << "refused";
    QTest::newRow("blank in the host")
        << std::string("http://127.0.0.1 :0/zefa/pravelon.php") << "refused";
    QTest::newRow("a bare file name") << std::string("pravelon.php?zek=001") << "not a URL";
    QTest::newRow("other scheme") << std::string("ftp://127.0.0.1:0/zefa/") << "not a URL";
    QTest::newRow("empty") << std::string() << "not a URL";
}

void TstHttpNavigator::refusesBeforeSendingAByte() {
    QFETCH(std::string, url);
    QFETCH(QString, reason);
    for (std::size_t at; (at = url.find(":0/")) != std::string::npos;)
        url.replace(at, 3, ':' + std::to_string(server_->port()) + '/');
    HttpNavigator navigator;
    const QString failure = navigateFailure(navigator, url);
    QVERIFY2(failure.startsWith(reason), qPrintable(failure));
    // Counts connections, not requests, so even one opened and left silent would fail the test.
    QCOMPARE(server_->connectionCount(), 0);
}

void TstHttpNavigator::reachesIpv6Loopback() {
    // A server of its own on the IPv6 address; a machine without one skips the test and does not
    // fail it.
    LoopbackHttpServer v6;
    if (!v6.start(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("no IPv6 loopback on this machine");
    HttpNavigator navigator;
    QCOMPARE(navigateFailure(navigator, v6.baseUrlBytes() + "zefa/pravelon.php?zek=003"),
             QString());
    QCOMPARE(v6.receivedTargets(), QList<QByteArray>{"/zefa/pravelon.php?zek=003"});
    // The brackets keep the colons of the address apart from the one before the port.
    QCOMPARE(v6.requests()[0].header("Host"), QByteArray("[::1]:") + QByteArray::number(v6.port()));
}

void TstHttpNavigator::aReportSentDuringTheWaitLeavesTheFirstIntact() {
    // The follower's timer runs inside a manual report's wait and sends a line of its own that
    // takes longer than the first report's whole time limit.
    server_->setAnswerFor("/zefa/stall.php", Answer::of(Mode::Stall));
    // The second limit is twice the first. When the inner wait gives up after about 600 ms, the
    // outer 300 ms are long over, yet the first report must still count as sent.
    HttpNavigator first(300);
    HttpNavigator second(600);
    QString secondFailure;
    // A zero delay fires as soon as events are handled, which happens inside the first navigate().
    // The captured locals are still alive then.
    QTimer::singleShot(
        0, [&] { secondFailure = navigateFailure(second, base_ + "zefa/stall.php?zek=002"); });
    QCOMPARE(navigateFailure(first, base_ + "zefa/pravelon.php?zek=001"), QString());
    // Also proves that the timer fired during the first wait: otherwise secondFailure would still
    // be empty.
    QVERIFY2(secondFailure.contains(QLatin1String("timed out")), qPrintable(secondFailure));
    // One request for each report: the overlap made neither go out twice.
    QCOMPARE(server_->requests().size(), 2);
}

// Runs the tests under a QCoreApplication, which gives timers and sockets their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TstHttpNavigator)
#include "tst_http_navigator.moc"
