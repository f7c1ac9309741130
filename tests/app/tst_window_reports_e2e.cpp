// Manual reports and a free text from the main window to a loopback server on 127.0.0.1, through
// the production HTTP navigator and poster: what the operator types arrives on the wire.

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <string>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/loopback_http_server.h"
#include "support/scaled_waiter.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

using sokuho::test::LoopbackHttpServer;

namespace {

const QString kSendFailed = QStringLiteral("送信に失敗しました。");

// The production navigator and poster, the fake clock (2026-12-15 9:05:07.000, so the stamps
// are known) and the scaled waiter; the dialogs are scripted.
using LoopbackServices =
    sokuho::test::ServiceSet<sokuho::test::FakeClock, sokuho::test::ScaledWaiter,
                             sokuho::HttpNavigator, sokuho::HttpPoster, sokuho::test::FakeDialogs>;

// The real window on those services, sending to a loopback server of the test's own.
struct Rig : sokuho::test::WindowRig<LoopbackServices> {
    Rig() : WindowRig(5'000) {}

    LoopbackHttpServer server;

    // The window up, with the server's "zefa/" as the base URL typed into its field and left
    // for the status page, a race code and the run chosen.
    bool start(int run) {
        if (!server.start() || !WindowRig::start()) return false;

        auto* baseUrl = get<EditField>("Edurl");
        sokuho::giveFocus(baseUrl);
        baseUrl->setText(server.baseUrl() + QStringLiteral("zefa/"));
        get<QAction>("N4")->trigger();
        QCoreApplication::processEvents();
        get<EditField>("Edit7")->setText(QStringLiteral("AL2026121501"));
        get<RadioGroup>("RGrun2")->setItemIndex(run);
        return window->targetUrl() == server.baseUrlBytes() + "zefa/";
    }

    // Bib, Enter, [time, Enter,] Enter: the keyboard path of one report row.
    void report(const char* bibField, const QString& bib, const QString& time = QString()) {
        auto* field = get<TintEdit>(bibField);
        sokuho::giveFocus(field);
        QTest::keyClicks(field, bib);
        QTest::keyClick(field, Qt::Key_Return);
        if (!time.isNull()) {
            auto* timeField = get<MaskEdit>("MEdtime");
            QTest::keyClicks(timeField, time);
            QTest::keyClick(timeField, Qt::Key_Return);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};

}  // namespace

class TestWindowReportsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reportArrives_data();
    void reportArrives();
    void refusedServer();
    void webPaneShowsEachRedirect();
    void freeTextArrivesByteForByte();
};

void TestWindowReportsE2e::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
}

void TestWindowReportsE2e::reportArrives_data() {
    QTest::addColumn<QString>("bibField");
    QTest::addColumn<int>("run");
    QTest::addColumn<QString>("bib");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("shown");  // the URL field, as built

    QTest::newRow("next start") << "intEdnext" << 0 << "5" << QString()
                                << QByteArray(
                                       "/zefa/pravelon.php?tcode=AL2026121501&zek=005"
                                       "&status=NEXTSTN&run=1&send=9:05:07")
                                << "pravelon.php?tcode=AL2026121501&zek=005"
                                   "&status=NEXTSTN&run=1&send=9:05:07";
    // The compact time's leading blanks cannot stand in a request target.
    QTest::newRow("finish time, first run")
        << "intEdit8" << 0 << "8"
        << "12345"
        << QByteArray(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=008&st1=%201:23.45&st2="
               "&ttime=%201:23.45&fl=F&timeod=00:01:23.45&altime=9:05:07.0000&run=1"
               "&status=FINISH1&send=9:05:07")
        << "pravelon.php?tcode=AL2026121501&zek=008&st1= 1:23.45&st2="
           "&ttime= 1:23.45&fl=F&timeod=00:01:23.45&altime=9:05:07.0000&run=1"
           "&status=FINISH1&send=9:05:07";
    QTest::newRow("finish time, second run")
        << "intEdit8" << 1 << "8"
        << "12345"
        << QByteArray(
               "/zefa/pravelon.php?tcode=AL2026121501&zek=008&st2=%201:23.45"
               "&ttime=%201:23.45&fl2=F&timeod=00:01:23.45&altime2=9:05:07.0000&run=2"
               "&status=FINISH2&send=9:05:07")
        << "pravelon.php?tcode=AL2026121501&zek=008&st2= 1:23.45"
           "&ttime= 1:23.45&fl2=F&timeod=00:01:23.45&altime2=9:05:07.0000&run=2"
           "&status=FINISH2&send=9:05:07";
}

void TestWindowReportsE2e::reportArrives() {
    QFETCH(QString, bibField);
    QFETCH(int, run);
    QFETCH(QString, bib);
    QFETCH(QString, time);
    QFETCH(QByteArray, target);
    QFETCH(QString, shown);
    Rig rig;
    QVERIFY(rig.start(run));

    rig.report(qPrintable(bibField), bib, time);

    QCOMPARE(rig.server.receivedTargets(), QList<QByteArray>{target});
    QCOMPARE(rig.server.requests().front().method, QByteArray("GET"));
    QCOMPARE(rig.get<EditField>("Edit6")->text(), rig.server.baseUrl() + "zefa/" + shown);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowReportsE2e::refusedServer() {
    Rig rig;
    QVERIFY(rig.start(0));
    rig.server.setMode(LoopbackHttpServer::Mode::Refuse);

    rig.report("intEdnext", QStringLiteral("5"));

    QCOMPARE(rig.dialogs.messages, QStringList{kSendFailed});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(rig.server.requests().isEmpty());
    QCOMPARE(rig.get<EditField>("Edit6")->text(),
             rig.server.baseUrl() +
                 "zefa/pravelon.php?tcode=AL2026121501&zek=005&status=NEXTSTN&run=1"
                 "&send=9:05:07");
}

// The request as the text script has always received it, the message's CP932 bytes and CR LF
// inside the one file part.
void TestWindowReportsE2e::freeTextArrivesByteForByte() {
    Rig rig;
    QVERIFY(rig.start(0));
    rig.get<QAction>("N5")->trigger();
    QCoreApplication::processEvents();
    const QString text = QStringLiteral("　前走１番 準備完了　");
    rig.get<EditField>("Edm3")->setText(QStringLiteral(" ") + text + QStringLiteral("\t"));

    QTest::mouseClick(rig.get("CtBm3"), Qt::LeftButton);

    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(rig.server.requests().size(), 1);
    const QByteArray boundary = "--------121526090507000";  // the clock's moment, to the ms
    const QByteArray body = "--" + boundary +
                            "\r\n"
                            "Content-Disposition: form-data; name=\"fl\"; "
                            "filename=\"upfaileMG.txt\"\r\n"
                            "Content-Type: FILE\r\n"
                            "\r\n" +
                            QByteArray::fromStdString(sokuho::text::fromUnicode(text)) +
                            "\r\n"
                            "\r\n"
                            "--" +
                            boundary + "--\r\n";
    const QByteArray request =
        "POST /zefa/KivratTextMSG.php?send=9:05:07 HTTP/1.0\r\n"
        "Connection: keep-alive\r\n"
        "Content-Type: multipart/form-data; boundary=" +
        boundary +
        "\r\n"
        "Content-Length: " +
        QByteArray::number(body.size()) +
        "\r\n"
        "Host: 127.0.0.1:" +
        QByteArray::number(rig.server.port()) +
        "\r\n"
        "Accept: text/html, */*\r\n"
        "Accept-Encoding: identity\r\n"
        "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
        "\r\n" +
        body;
    QCOMPARE(rig.server.requests().front().body, body);
    QCOMPARE(rig.server.requests().front().raw, request);
    QCOMPARE(rig.get<EditField>("Edit5")->text(),
             rig.server.baseUrl() + "zefa/KivratTextMSG.php?send=9:05:07");
}

// Each redirect followed is a request of its own: the Web pane shows every one of them.
void TestWindowReportsE2e::webPaneShowsEachRedirect() {
    Rig rig;
    QVERIFY(rig.start(0));
    rig.server.setAnswerFor("/zefa/pravelon.php",
                            LoopbackHttpServer::Answer::redirect("/zefa/moved.php?x=1", 303));

    rig.report("intEdnext", QStringLiteral("5"));

    QCOMPARE(rig.server.receivedTargets().size(), 2);
    QCOMPARE(rig.server.receivedTargets().last(), QByteArray("/zefa/moved.php?x=1"));
    const QStringList pane = rig.get<QPlainTextEdit>("Web")->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(pane.size(), 3);
    QVERIFY2(pane[0].startsWith(QStringLiteral("GET ") + rig.server.baseUrl() +
                                QStringLiteral("zefa/pravelon.php?")),
             qPrintable(pane[0]));
    QCOMPARE(pane[1], QStringLiteral("HTTP 303 → GET ") + rig.server.baseUrl() +
                          QStringLiteral("zefa/moved.php?x=1"));
    QCOMPARE(pane[2], QStringLiteral("2xx OK"));
    QVERIFY(rig.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestWindowReportsE2e)
#include "tst_window_reports_e2e.moc"
