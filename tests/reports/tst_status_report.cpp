/*
 * Checks sendStatusReport from the page's fields to the URL that goes out, for each kind of
 * report. The order inside that function is what most tests pin down: the check for a selected
 * run, the finish clock for a finish report, the bib, the send stamp, the URL field, the send, and
 * the focus back on the bib. FakeStatusPage supplies the fields and records focus moves, while
 * FakeServices records messages, errors, URLs and clock readings. Tests of early exits therefore
 * also check that the later steps left no trace.
 */
#include <QtTest>
#include <string>

#include "platform/handler_guard.h"
#include "reports/status_report.h"
#include "support/fake_report_view.h"
#include "support/fakes.h"

using namespace sokuho;
using test::FakeServices;
using test::FakeStatusPage;

// Needed for the ReportKind columns below, and kept at global scope because the macro specialises
// a template of Qt's there.
Q_DECLARE_METATYPE(sokuho::ReportKind)

namespace {

const std::string kBase = "http://127.0.0.1/zefa/";

// The kinds that noRunSelected and sendFailure run through. A new kind has to be added here by
// hand, or both tests pass without covering it.
void addEveryKind() {
    QTest::addColumn<ReportKind>("kind");
    QTest::newRow("next start") << ReportKind::NextStart;
    QTest::newRow("did not start") << ReportKind::DidNotStart;
    QTest::newRow("did not finish") << ReportKind::DidNotFinish;
    QTest::newRow("disqualified") << ReportKind::Disqualified;
    QTest::newRow("on course") << ReportKind::OnCourse;
    QTest::newRow("finish time") << ReportKind::FinishTime;
}

// The focus goes to intEdit6 first and then to the bib field of the reported kind. The lists are
// compared in order, so both moves are required, in this sequence.
QStringList backToBib(ReportKind kind) {
    return {QStringLiteral("intEdit6"), FakeStatusPage::bibFieldName(kind)};
}

}  // namespace

class TestStatusReport : public QObject {
    Q_OBJECT
private slots:
    void noRunSelected_data() { addEveryKind(); }
    void noRunSelected() {
        QFETCH(ReportKind, kind);
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        page.run = -1;
        page.bibFields[kind] = QStringLiteral("abc");  // never read: no conversion error
        sendStatusReport(kind, page, kBase, services);
        QCOMPARE(fakes.dialogs.messages,
                 QStringList{QStringLiteral("送信対象ファイルを指定しないと動作しません。")});
        QCOMPARE(page.focusMoves, QStringList{QStringLiteral("intEdnext")});
        // The test never sets the field, so this is the text a new FakeStatusPage starts with;
        // finding it again shows that nothing was written.
        QCOMPARE(page.urlField, std::string("previous URL"));
        QVERIFY(fakes.navigator.urls.empty());
        // The run check has to come before the first clock reading, also for a finish report,
        // which reads the clock before the bib.
        QCOMPARE(fakes.clock.reads, 0);
    }

    // The guard belongs to the status page; elsewhere the report goes out with run "0".
    void noRunOutsideTheStatusPage() {
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        page.run = -1;
        page.onStatusPage = false;
        page.bibFields[ReportKind::DidNotStart] = QStringLiteral("3");
        sendStatusReport(ReportKind::DidNotStart, page, kBase, services);
        QVERIFY(fakes.dialogs.messages.isEmpty());
        QCOMPARE(fakes.navigator.urls.size(), size_t(1));
        // The ampersands on both sides make the match cover whole values, so a run of 01 or a
        // longer status code would not pass.
        QVERIFY(
            QByteArray::fromStdString(fakes.navigator.urls[0]).contains("&status=DNSTT-0&run=0&"));
    }

    // The clock runs a second on while the bib is read, so the stamps show which reading each
    // one came from: the finish clock before the bib, every send stamp after it.
    void reports_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<int>("run");
        QTest::addColumn<QString>("bib");
        QTest::addColumn<QByteArray>("timeField");
        QTest::addColumn<QByteArray>("query");
        // False means that the URL is built and put in the URL field but never handed to the
        // navigator.
        QTest::addColumn<bool>("sent");
        const QByteArray tc = "tcode=AL2026121501";
        // The clock starts at 9:05:07 and gains a second when the bib is read, so send=9:05:08
        // proves that the stamp was taken afterwards. A stamp taken too early would show 9:05:07.
        QTest::newRow("bib 5 next start, run 1")
            << ReportKind::NextStart << 0 << "5" << QByteArray()
            << tc + "&zek=005&status=NEXTSTN&run=1&send=9:05:08" << true;
        QTest::newRow("bib 12 disqualified, run 2")
            << ReportKind::Disqualified << 1 << "12" << QByteArray()
            << tc + "&zek=012&status=DNQRF-2&run=2&send=9:05:08" << true;
        // Only a bib of zero is held back. A negative one converts, is padded to -005 and goes
        // out.
        QTest::newRow("pasted negative bib")
            << ReportKind::OnCourse << 0 << "-5" << QByteArray()
            << tc + "&zek=-005&status=START-1&run=1&send=9:05:08" << true;
        // Both readings are visible in one URL: altime has 9:05:07, from before the bib was read,
        // and send has 9:05:08.
        QTest::newRow("finish bib 8, run 1")
            << ReportKind::FinishTime << 0 << "8" << QByteArray("1:23.45")
            << tc + "&zek=008&st1= 1:23.45&st2=&ttime= 1:23.45&fl=F&timeod=00:01:23.45"
                    "&altime=9:05:07.0000&run=1&status=FINISH1&send=9:05:08"
            << true;
        QTest::newRow("finish bib 8, run 2")
            << ReportKind::FinishTime << 1 << "8" << QByteArray("1:23.45")
            << tc + "&zek=008&st2= 1:23.45&ttime= 1:23.45&fl2=F&timeod=00:01:23.45"
                    "&altime2=9:05:07.0000&run=2&status=FINISH2&send=9:05:08"
            << true;
        // An empty time does not stop a finish report, unlike an empty bib, which does not
        // convert.
        QTest::newRow("finish with the time field empty")
            << ReportKind::FinishTime << 0 << "8" << QByteArray(" :  .  ")
            << tc + "&zek=008&st1=         .&st2=&ttime=         .&fl=F&timeod=00:00:0:  ."
                    "&altime=9:05:07.0000&run=1&status=FINISH1&send=9:05:08"
            << true;
        QTest::newRow("bib 0 next start is only shown")
            << ReportKind::NextStart << 0 << "0" << QByteArray()
            << tc + "&zek=000&status=NEXTSTN&run=1&send=9:05:08" << false;
        // The text "000" counts as bib 0 just as "0" does, so it is the converted number that
        // decides, not the text typed.
        QTest::newRow("bib 0 did not finish is only shown")
            << ReportKind::DidNotFinish << 1 << "000" << QByteArray()
            << tc + "&zek=000&status=DNFIN-2&run=2&send=9:05:08" << false;
        QTest::newRow("bib 0 finish is only shown")
            << ReportKind::FinishTime << 1 << "0" << QByteArray("0:05.12")
            << tc + "&zek=000&st2=    5.12&ttime=    5.12&fl2=F&timeod=00:00:05.12"
                    "&altime2=9:05:07.0000&run=2&status=FINISH2&send=9:05:08"
            << false;
    }
    void reports() {
        QFETCH(ReportKind, kind);
        QFETCH(int, run);
        QFETCH(QString, bib);
        QFETCH(QByteArray, timeField);
        QFETCH(QByteArray, query);
        QFETCH(bool, sent);
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        page.run = run;
        page.bibFields[kind] = bib;
        page.timeField = timeField.toStdString();
        // Captures fakes by reference, which is fine as it outlives the call below. The step is
        // 1000 ms, exactly one second in the stamps.
        page.onBibRead = [&] { fakes.clock.advance(1000); };

        sendStatusReport(kind, page, kBase, services);

        const std::string url = kBase + "pravelon.php?" + query.toStdString();
        // Compared for sent and unsent rows alike, since the field is filled in both cases.
        QCOMPARE(QByteArray::fromStdString(page.urlField), QByteArray::fromStdString(url));
        QCOMPARE(fakes.navigator.urls,
                 sent ? std::vector<std::string>{url} : std::vector<std::string>{});
        QVERIFY(fakes.dialogs.messages.isEmpty());
        // The focus returns to the bib even when the report was only shown.
        QCOMPARE(page.focusMoves, backToBib(kind));
        // A finish report reads the clock for the finish and again for the stamp; the other kinds
        // read it for the stamp alone. Bib 0 makes no difference, as its URL is stamped too.
        QCOMPARE(fakes.clock.reads, kind == ReportKind::FinishTime ? 2 : 1);
    }

    void sendFailure_data() { addEveryKind(); }
    void sendFailure() {
        QFETCH(ReportKind, kind);
        FakeServices fakes;
        auto services = fakes.services();
        // Only the first send would fail, so a retry would succeed and show up as a second URL
        // below.
        fakes.navigator.failNext = 1;
        FakeStatusPage page;
        page.bibFields[kind] = QStringLiteral("7");
        // Only the finish report uses the time; the other kinds ignore it.
        page.timeField = "1:23.45";
        sendStatusReport(kind, page, kBase, services);
        QCOMPARE(fakes.dialogs.messages, QStringList{QStringLiteral("送信に失敗しました。")});
        QCOMPARE(fakes.navigator.urls.size(), size_t(1));  // not retried
        // The field keeps the URL that failed, and the focus goes back to the bib just as after a
        // send that worked.
        QCOMPARE(page.urlField, fakes.navigator.urls[0]);
        QCOMPARE(page.focusMoves, backToBib(kind));
        QVERIFY(fakes.dialogs.errors.isEmpty());
    }

    // A bib field that does not convert abandons the report before anything changed; the
    // window's guard shows the conversion error.
    void badBib_data() {
        QTest::addColumn<ReportKind>("kind");
        QTest::addColumn<QString>("bib");
        // The bib is quoted in the error text, so for this row the test looks for two quotes with
        // nothing between them.
        QTest::newRow("empty next start") << ReportKind::NextStart << QString();
        QTest::newRow("pasted letters on course") << ReportKind::OnCourse << "12a";
        // One more than the largest 32-bit int, 2147483647. It must fail to convert instead of
        // wrapping round to a negative bib.
        QTest::newRow("beyond 32 bits, finish") << ReportKind::FinishTime << "2147483648";
    }
    void badBib() {
        QFETCH(ReportKind, kind);
        QFETCH(QString, bib);
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        page.bibFields[kind] = bib;
        // The conversion error leaves sendStatusReport as an exception; without guarded it would
        // escape from the test. Clock readings are not checked here, because a finish report has
        // already read its finish clock by the time the bib fails.
        guarded(fakes.dialogs, [&] { sendStatusReport(kind, page, kBase, services); });
        QCOMPARE(fakes.dialogs.errors.size(), 1);
        QVERIFY(fakes.dialogs.errors[0].contains(QStringLiteral("'%1'").arg(bib)));
        QVERIFY(fakes.dialogs.messages.isEmpty());
        // The focus does not return to the bib either: the exception skips that step along with
        // the URL and the send.
        QVERIFY(page.focusMoves.isEmpty());
        QCOMPARE(page.urlField, std::string("previous URL"));
        QVERIFY(fakes.navigator.urls.empty());
    }
};

QTEST_GUILESS_MAIN(TestStatusReport)
#include "tst_status_report.moc"
