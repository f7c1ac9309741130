// The one writer of answers: the Date every answer carries (the page sets its board clock by
// it), in HTTP's fixed format whatever the locale and the time zone.

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

#include "board/http/answer_writer.h"

using namespace sokuho::board;

namespace {

// The values of every header of that name in a written answer's head.
QList<QByteArray> headerValues(const QByteArray& written, const QByteArray& name) {
    QList<QByteArray> values;
    // The body is cut off first, so a body line that looks like a header is not counted. An answer
    // without the blank line is searched whole, since left(-1) returns everything.
    const QByteArray head = written.left(written.indexOf("\r\n\r\n"));
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        // Names are compared in lower case, as HTTP header names ignore case. The colon belongs to
        // the match, so a longer name that merely begins with the wanted one does not count.
        if (l.toLower().startsWith(name.toLower() + ':'))
            values << l.mid(name.size() + 1).trimmed();
    }
    return values;
}

}  // namespace

class TstAnswerWriter : public QObject {
    Q_OBJECT
private slots:
    void httpDateIsImfFixdate_data();
    void httpDateIsImfFixdate();
    void everyAnswerCarriesTheBoardsTime_data();
    void everyAnswerCarriesTheBoardsTime();
};

void TstAnswerWriter::httpDateIsImfFixdate_data() {
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("the example of RFC 9110")
        << QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC)
        << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT");
    // 09:05:07 at nine hours ahead is 00:05:07 UTC on the same day, so a formatter that forgets to
    // convert fails here.
    QTest::newRow("a race morning in Japan, given in its own time")
        << QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7), QTimeZone(9 * 3600))
        << QByteArray("Fri, 18 Dec 2026 00:05:07 GMT");
    // 08:59:59.999 less nine hours is 23:59:59.999 on the last day of 2026. The milliseconds are
    // dropped: rounding them up would give midnight of the next year.
    QTest::newRow("the day before, across midnight and the year")
        << QDateTime(QDate(2027, 1, 1), QTime(8, 59, 59, 999), QTimeZone(9 * 3600))
        << QByteArray("Thu, 31 Dec 2026 23:59:59 GMT");
    QTest::newRow("a leap day") << QDateTime(QDate(2028, 2, 29), QTime(12, 0), Qt::UTC)
                                << QByteArray("Tue, 29 Feb 2028 12:00:00 GMT");
}

void TstAnswerWriter::httpDateIsImfFixdate() {
    QFETCH(QDateTime, at);
    QFETCH(QByteArray, text);
    QCOMPARE(httpDate(at), text);
}

void TstAnswerWriter::everyAnswerCarriesTheBoardsTime_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("head");
    QTest::newRow("200") << 200 << false;
    QTest::newRow("200 to HEAD") << 200 << true;
    QTest::newRow("304") << 304 << false;
    QTest::newRow("404") << 404 << false;
    QTest::newRow("503") << 503 << false;
    QTest::newRow("101, the switch to the WebSocket") << 101 << false;
}

void TstAnswerWriter::everyAnswerCarriesTheBoardsTime() {
    QFETCH(int, status);
    QFETCH(bool, head);
    // The header holds whole seconds, so the time read back can lie up to 999 ms before the moment
    // of writing. A margin of one second on each side absorbs that.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const QByteArray written =
        writtenAnswer(Answer{Status(status), "text/plain; charset=utf-8", "x\n", {}}, head);
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    const QList<QByteArray> dates = headerValues(written, "Date");
    QCOMPARE(dates.size(), 1);
    // The C locale reads the English day and month names on a machine set to another language.
    // 'GMT' is matched as plain text and sets no zone.
    QDateTime said = QLocale::c().toDateTime(QString::fromLatin1(dates[0]),
                                             QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    // Keeps the date and time as read and only declares them UTC. A conversion with toUTC() would
    // shift them by the machine's own offset.
    said.setTimeZone(QTimeZone::utc());
    QVERIFY2(said.isValid() && said >= before && said <= after, dates[0].constData());
    // Formatting the parsed time again must give the same bytes, which catches a spelling that the
    // parser accepted but httpDate() does not produce.
    QCOMPARE(dates[0], httpDate(said));
}

QTEST_GUILESS_MAIN(TstAnswerWriter)
#include "tst_answer_writer.moc"
