// Refused requests reach the operator's log as one summary line per interval, never a line each:
// a client sending thousands of broken requests must not flood the journal.

#include <QtTest>

#include "board/http/refusal_log.h"

using namespace sokuho::board;

namespace {

QStringList logged;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    logged << text;
}

}  // namespace

class TstRefusalLog : public QObject {
    Q_OBJECT
private slots:
    void init() { logged.clear(); }
    void aFloodOfRefusalsIsOneLinePerInterval();
    void aQuietIntervalSaysNothing();
};

void TstRefusalLog::aFloodOfRefusalsIsOneLinePerInterval() {
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    RefusalLog log(50);
    for (int i = 0; i < 2000; ++i) log.count(Status::BadRequest);
    log.count(Status::RequestHeaderFieldsTooLarge);
    QCOMPARE(logged.size(), 0);
    QTRY_COMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(QLatin1String("refused 2001 ")), qPrintable(logged.first()));
    QVERIFY2(logged.first().contains(QLatin1String("2000 x 400, 1 x 431")),
             qPrintable(logged.first()));
    // The next interval counts afresh.
    log.count(Status::PayloadTooLarge);
    QTRY_COMPARE(logged.size(), 2);
    QVERIFY2(logged.last().contains(QLatin1String("refused 1 ")), qPrintable(logged.last()));
    QCOMPARE(log.total(), 2002);
    qInstallMessageHandler(previous);
}

void TstRefusalLog::aQuietIntervalSaysNothing() {
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    RefusalLog log(20);
    log.count(Status::BadRequest);
    QTRY_COMPARE(logged.size(), 1);
    QTest::qWait(100);  // several intervals without a refusal
    QCOMPARE(logged.size(), 1);
    qInstallMessageHandler(previous);
}

QTEST_GUILESS_MAIN(TstRefusalLog)
#include "tst_refusal_log.moc"
