// Report URLs sent as GETs to a server inside the test: what arrives, and what counts as sent.

#include <QtTest>
#include <string>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "support/loopback_http_server.h"
#include "transport/http_navigator.h"

using sokuho::HttpNavigator;
using sokuho::test::LoopbackHttpServer;
using Answer = LoopbackHttpServer::Answer;
using Mode = LoopbackHttpServer::Mode;

Q_DECLARE_METATYPE(LoopbackHttpServer::Answer)

namespace {

QString navigateFailure(HttpNavigator& navigator, const std::string& url) {
    try {
        navigator.navigate(url);
        return {};
    } catch (const sokuho::Error& e) {
        return e.text().isNull() ? QStringLiteral("(empty error)") : e.text();
    }
}

}  // namespace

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
    void failsOn_data();
    void failsOn();
    void refusesBeforeSendingAByte_data();
    void refusesBeforeSendingAByte();
    void reachesIpv6Loopback();
    void aReportSentDuringTheWaitLeavesTheFirstIntact();

private:
    std::unique_ptr<LoopbackHttpServer> server_;
    std::string base_;
};

void TstHttpNavigator::initTestCase() {
    // The loopback server must be reached directly even on a machine with a proxy set.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TstHttpNavigator::init() {
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    base_ = server_->baseUrlBytes();
}

void TstHttpNavigator::cleanup() {
    server_.reset();
}

void TstHttpNavigator::deliversTheTarget_data() {
    QTest::addColumn<std::string>("path");  // after the base URL, as the log line holds it
    QTest::addColumn<QByteArray>("target");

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
    QTest::newRow("Japanese CP932 bytes")
        << sokuho::text::cp932("zefa/pravelon.php?name=ソ取消&send=9:05:07")
        << QByteArray("/zefa/pravelon.php?name=%83%5C%8E%E6%8F%C1&send=9:05:07");
    // Escapes stay escapes; Qt writes their hex in capitals and unescapes the unreserved ones
    // (%7e is "~"), which every server decodes to the same text.
    QTest::newRow("existing escapes kept")
        << std::string("zefa/pravelon.php?a=%20%2F%3d%7e%41&send=9:05:07")
        << QByteArray("/zefa/pravelon.php?a=%20%2F%3D~A&send=9:05:07");
    QTest::newRow("lone percent and hash are data")
        << std::string("zefa/pravelon.php?a=50%&b=#1&tdummy=9:05:07")
        << QByteArray("/zefa/pravelon.php?a=50%25&b=%231&tdummy=9:05:07");
    QTest::newRow("a line break in the query stays inside the target")
        << std::string("zefa/pravelon.php?a=1\r\nX-Injected: 1")
        << QByteArray("/zefa/pravelon.php?a=1%0D%0AX-Injected:%201");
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
    server_->setAnswerFor(
        "/zefa/old.php",
        Answer::redirect(absolute ? server_->baseUrl().toUtf8() + to.mid(1) : to, status));
    HttpNavigator navigator;
    QCOMPARE(navigateFailure(navigator, base_ + "zefa/old.php?st1= 1:21.77"), QString());
    QCOMPARE(server_->receivedTargets(),
             (QList<QByteArray>{"/zefa/old.php?st1=%201:21.77", "/zefa/new.php?x=1"}));
}

void TstHttpNavigator::failsOn_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("reason");

    QTest::newRow("server error") << Answer::withStatus(500) << "HTTP 500";
    QTest::newRow("not found") << Answer::withStatus(404) << "HTTP 404";
    QTest::newRow("unavailable") << Answer::withStatus(503) << "HTTP 503";
    QTest::newRow("nobody listens") << Answer::of(Mode::Refuse) << "connection refused";
    QTest::newRow("never answers") << Answer::of(Mode::Stall) << "timed out after 300 ms";
    QTest::newRow("redirect to itself for ever")
        << Answer::redirect("/zefa/pravelon.php") << "too many redirects";
    QTest::newRow("closed without an answer") << Answer::rawBytes("") << "closed";
}

void TstHttpNavigator::failsOn() {
    QFETCH(Answer, answer);
    QFETCH(QString, reason);
    server_->setAnswer(answer);
    // Only the stalled server needs the short limit; the others must fail for their own reason
    // even on a slow (instrumented) build, where twenty redirects can take longer than 300 ms.
    HttpNavigator navigator(reason.startsWith(QLatin1String("timed out")) ? 300 : 10'000);
    const QString failure = navigateFailure(navigator, base_ + "zefa/pravelon.php?zek=001");
    QVERIFY2(failure.contains(reason), qPrintable(failure));

    // The navigator goes on working after a failure.
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    QCOMPARE(navigateFailure(navigator, server_->baseUrlBytes() + "zefa/pravelon.php?zek=002"),
             QString());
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
    QCOMPARE(server_->connectionCount(), 0);
}

void TstHttpNavigator::reachesIpv6Loopback() {
    LoopbackHttpServer v6;
    if (!v6.start(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("no IPv6 loopback on this machine");
    HttpNavigator navigator;
    QCOMPARE(navigateFailure(navigator, v6.baseUrlBytes() + "zefa/pravelon.php?zek=003"),
             QString());
    QCOMPARE(v6.receivedTargets(), QList<QByteArray>{"/zefa/pravelon.php?zek=003"});
    QCOMPARE(v6.requests()[0].header("Host"), QByteArray("[::1]:") + QByteArray::number(v6.port()));
}

void TstHttpNavigator::aReportSentDuringTheWaitLeavesTheFirstIntact() {
    // The follower's timer runs inside a manual report's wait and sends a line of its own that
    // takes longer than the first report's whole time limit.
    server_->setAnswerFor("/zefa/stall.php", Answer::of(Mode::Stall));
    HttpNavigator first(300);
    HttpNavigator second(600);
    QString secondFailure;
    QTimer::singleShot(
        0, [&] { secondFailure = navigateFailure(second, base_ + "zefa/stall.php?zek=002"); });
    QCOMPARE(navigateFailure(first, base_ + "zefa/pravelon.php?zek=001"), QString());
    QVERIFY2(secondFailure.contains(QLatin1String("timed out")), qPrintable(secondFailure));
    QCOMPARE(server_->requests().size(), 2);
}

QTEST_GUILESS_MAIN(TstHttpNavigator)
#include "tst_http_navigator.moc"
