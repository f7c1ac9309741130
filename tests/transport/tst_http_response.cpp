// The answer reader is fed whatever the network delivers, in pieces of any size.

#include <QRandomGenerator>
#include <QtTest>
#include <string>

#include "transport/http_response.h"

using sokuho::HttpResponseReader;
using State = HttpResponseReader::State;

// Hand-written answers are fed to an HttpResponseReader without any network, and the state it ends
// in is checked. feed() takes the bytes as they come and finish() stands for the close of the
// connection; after that the tests read the state, status, headers, body count or error. The table
// of answers is read whole, byte by byte and cut in two at each position, since the result must
// not depend on how the bytes were split. The other tests cover what is kept from the head, the
// final states, the limit on endless input, and random damage.
Q_DECLARE_METATYPE(HttpResponseReader::State)

namespace {

// Nothing is copied, so the array must outlive the use of the view. A temporary passed within one
// feed() call lives until that call is over.
std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Feeds the pieces in order, then the close when asked.
HttpResponseReader readPieces(const QList<QByteArray>& pieces, bool close) {
    HttpResponseReader reader;
    for (const QByteArray& piece : pieces) reader.feed(view(piece));
    if (close) reader.finish();
    return reader;
}

// Gives the failure messages a readable state; the result is a literal and needs no freeing.
const char* name(State s) {
    switch (s) {
        case State::Head:
            return "Head";
        case State::Body:
            return "Body";
        case State::Complete:
            return "Complete";
        case State::Failed:
            return "Failed";
    }
    return "?";
}

}  // namespace

// There is no init() or cleanup(): each test builds its own readers and shares nothing with the
// others.
class TstHttpResponse : public QObject {
    Q_OBJECT
private slots:
    void readsAnswersSplitAnywhere_data();
    void readsAnswersSplitAnywhere();
    void keepsHeadersOfTheFinalAnswer();
    void bodyToTheCloseNeedsTheClose();
    void staysPutOnceDone();
    void boundsWhatItBuffers_data();
    void boundsWhatItBuffers();
    void survivesGarbageAndMutations();
};

// Rows with close set to false must be complete from their bytes alone, as finish() is not called
// for them. Status and body count are compared for completed answers; a failed row is checked for
// its state and for a non-empty error.
void TstHttpResponse::readsAnswersSplitAnywhere_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("close");
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodyBytes");

    QTest::newRow("200 by length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << false
        << State::Complete << 200 << qint64(5);
    // The length stops the body after "ok", and the second answer behind it must change neither
    // status nor count.
    QTest::newRow("bytes after the body are not the answer's")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 500 X\r\n\r\n")
        << false << State::Complete << 200 << qint64(2);
    QTest::newRow("bare LF line ends") << QByteArray("HTTP/1.1 200 OK\nContent-Length: 3\n\nabc")
                                       << false << State::Complete << 200 << qint64(3);
    QTest::newRow("no reason phrase") << QByteArray("HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n")
                                      << false << State::Complete << 200 << qint64(0);
    QTest::newRow("interim 100 skipped")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
        << false << State::Complete << 200 << qint64(2);
    // A 204 has no body by definition, so it is complete at its blank line. Treated as a body
    // without a length, it would wait for a close that this row does not send.
    QTest::newRow("two interim answers, then 204 without a body")
        << QByteArray(
               "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
               "HTTP/1.1 204 No Content\r\n\r\n")
        << false << State::Complete << 204 << qint64(0);
    QTest::newRow("blank lines before the status line")
        << QByteArray("\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n") << false
        << State::Complete << 200 << qint64(0);
    QTest::newRow("redirect") << QByteArray(
                                     "HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: "
                                     "0\r\n\r\n")
                              << false << State::Complete << 302 << qint64(0);
    // Chunk sizes are hexadecimal: 5 and A make 5 + 10 = 15. The extension, the size lines and the
    // trailer are not counted as body.
    QTest::newRow("chunked with extension and trailer")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
               "5;x=y\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n")
        << false << State::Complete << 200 << qint64(15);
    // If the length won, the reader would still be waiting for 99 bytes and the row would not
    // complete.
    QTest::newRow("chunked wins over a length")
        << QByteArray(
               "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n"
               "2\r\nok\r\n0\r\n\r\n")
        << false << State::Complete << 200 << qint64(2);
    // With neither a length nor chunks, only the close marks the end, here after 6 + 4 + 7 = 17
    // bytes.
    QTest::newRow("body to the close")
        << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>done</html>") << true
        << State::Complete << 200 << qint64(17);
    // Equal values may repeat, both as a list in one header and as separate headers; only a
    // disagreement is an error.
    QTest::newRow("repeated equal lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2, 2\r\nContent-Length: 2\r\n\r\nok")
        << false << State::Complete << 200 << qint64(2);
    QTest::newRow("line without a colon passed over")
        << QByteArray("HTTP/1.1 200 OK\r\nnonsense\r\nContent-Length: 1\r\n\r\nx") << false
        << State::Complete << 200 << qint64(1);

    QTest::newRow("garbage") << QByteArray("hello world\r\n\r\n") << true << State::Failed << 0
                             << qint64(0);
    QTest::newRow("status of two digits")
        << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << true << State::Failed << 0 << qint64(0);
    QTest::newRow("status glued to text")
        << QByteArray("HTTP/1.1 200OK\r\n\r\n") << true << State::Failed << 0 << qint64(0);
    QTest::newRow("a page without a head")
        << QByteArray("<html>ok</html>") << true << State::Failed << 0 << qint64(0);
    // Three body bytes are there, enough for either length, so it is the conflict itself that must
    // fail the answer.
    QTest::newRow("conflicting lengths")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nokk")
        << true << State::Failed << 200 << qint64(0);
    QTest::newRow("negative length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n")
                                     << true << State::Failed << 200 << qint64(0);
    // Larger than 18446744073709551615, the most an unsigned 64-bit integer holds, so it must be
    // refused and not wrap round to a small length.
    QTest::newRow("length past any answer")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n") << true
        << State::Failed << 200 << qint64(0);
    QTest::newRow("chunk size not hex")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << true
        << State::Failed << 200 << qint64(0);
    // After the two announced bytes "ok" the reader must find a line end, and it finds "ay".
    QTest::newRow("chunk longer than announced")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokay\r\n0\r\n\r\n")
        << true << State::Failed << 200 << qint64(2);
    // Four of ten bytes have come when the connection closes. The reader calls that a failure,
    // although the body was under way.
    QTest::newRow("body cut short by the close")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf") << true << State::Failed
        << 200 << qint64(4);
    QTest::newRow("head cut short by the close") << QByteArray("HTTP/1.1 200 OK\r\nContent-Len")
                                                 << true << State::Failed << 200 << qint64(0);
    // No pieces result from this row in any of the splits, so finish() is called on a reader that
    // was fed nothing or only an empty view.
    QTest::newRow("closed without a byte")
        << QByteArray() << true << State::Failed << 0 << qint64(0);
    QTest::newRow("chunked cut short by the close")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel") << true
        << State::Failed << 200 << qint64(3);
}

void TstHttpResponse::readsAnswersSplitAnywhere() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, close);
    QFETCH(State, state);
    QFETCH(int, status);
    QFETCH(qint64, bodyBytes);

    // A failed check returns from this lambda only, so the remaining splits still run, and the
    // message tells which split went wrong.
    const auto check = [&](const HttpResponseReader& r, const QString& how) {
        QVERIFY2(r.state() == state,
                 qPrintable(how + QStringLiteral(": ") + name(r.state()) + QStringLiteral(" ") +
                            QString::fromStdString(r.error())));
        if (state == State::Complete) {
            QCOMPARE(r.status(), status);
            QCOMPARE(qint64(r.bodyBytes()), bodyBytes);
        } else {
            QVERIFY(!r.error().empty());
        }
    };

    check(readPieces({bytes}, close), QStringLiteral("whole"));
    QList<QByteArray> single;
    for (char c : bytes) single << QByteArray(1, c);
    check(readPieces(single, close), QStringLiteral("byte by byte"));
    // Both pieces are non-empty, as the cut runs from 1 to one less than the size: 15 bytes give
    // 14 cuts. Some of them fall between a CR and its LF or inside a number.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
        check(readPieces({bytes.left(cut), bytes.mid(cut)}, close),
              QStringLiteral("cut at %1").arg(cut));
    }
}

void TstHttpResponse::keepsHeadersOfTheFinalAnswer() {
    HttpResponseReader r;
    // The interim answer's headers are dropped except for its cookies, which are kept ahead of the
    // final answer's, in order of arrival. Names match in any case, blanks around a value are
    // trimmed, and a folded line joins the one before it with a single blank.
    r.feed(
        "HTTP/1.1 100 Continue\r\nSet-Cookie: early=1\r\nX-Interim: yes\r\n\r\n"
        "HTTP/1.1 200 OK\r\nset-cookie: sid=abc; Path=/\r\nX-Folded: one\r\n  two\r\n"
        "LOCATION:   /elsewhere  \r\nContent-Length: 0\r\n\r\n");
    QVERIFY(r.complete());
    QVERIFY(!r.header("X-Interim"));
    QCOMPARE(r.header("location").value_or(""), std::string("/elsewhere"));
    QCOMPARE(r.header("x-folded").value_or(""), std::string("one two"));
    QCOMPARE(r.setCookies(), (std::vector<std::string>{"early=1", "sid=abc; Path=/"}));
    QCOMPARE(r.reason(), std::string("OK"));
}

// The count runs across feeds: "some" and " more" make 4 + 5 = 9. Until finish() the state stays
// Body, because more could still come.
void TstHttpResponse::bodyToTheCloseNeedsTheClose() {
    HttpResponseReader r;
    QCOMPARE(r.feed("HTTP/1.0 200 OK\r\n\r\nsome"), State::Body);
    QCOMPARE(r.feed(" more"), State::Body);
    QCOMPARE(r.finish(), State::Complete);
    QCOMPARE(r.bodyBytes(), std::uint64_t(9));
}

// Complete and Failed are both final. Later bytes or the close must neither spoil a finished
// answer nor revive a failed one with a good answer behind it.
void TstHttpResponse::staysPutOnceDone() {
    HttpResponseReader done;
    done.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    QCOMPARE(done.feed("HTTP/1.1 500 Oops\r\n\r\n"), State::Complete);
    QCOMPARE(done.finish(), State::Complete);
    QCOMPARE(done.status(), 200);

    HttpResponseReader failed;
    failed.feed("nonsense\n");
    QCOMPARE(failed.feed("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"), State::Failed);
    QCOMPARE(failed.finish(), State::Failed);
}

// Each row lets a different part of an answer grow without end, so that no part is left without a
// limit.
void TstHttpResponse::boundsWhatItBuffers_data() {
    QTest::addColumn<QByteArray>("head");    // sent once
    QTest::addColumn<QByteArray>("repeat");  // then sent again and again

    QTest::newRow("a status line without end") << QByteArray("HTTP/1.1 200 ") << QByteArray("x");
    QTest::newRow("a header line without end")
        << QByteArray("HTTP/1.1 200 OK\r\nX: ") << QByteArray("y");
    QTest::newRow("headers without end")
        << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-A: b\r\n");
    QTest::newRow("one long folded header")
        << QByteArray("HTTP/1.1 200 OK\r\nX: a\r\n") << QByteArray(" more\r\n");
    // Each of these answers is short and correct, so a limit on a single head would not stop them;
    // the reader has to bound them all together.
    QTest::newRow("interim answers without end")
        << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
    QTest::newRow("blank lines without end") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("chunk trailer without end")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n")
        << QByteArray("T: x\r\n");
    // The size itself is valid; it is the extension after the semicolon that does not end.
    QTest::newRow("a chunk size line without end")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1") << QByteArray(";");
}

void TstHttpResponse::boundsWhatItBuffers() {
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, repeat);
    HttpResponseReader r;
    r.feed(view(head));
    // Far more than any limit; the reader must give up on its own long before the end.
    const QByteArray piece = repeat.repeated(qMax<qsizetype>(1, 4096 / repeat.size()));
    qint64 fed = 0;
    // The 16 MB cap only ends the loop for a reader that does not give up; the last check below
    // asks for failure within 1 MB.
    while (r.state() != State::Failed && fed < 16 * 1024 * 1024) {
        r.feed(view(piece));
        fed += piece.size();
    }
    QVERIFY2(r.failed(),
             qPrintable(QStringLiteral("still %1 after %2 bytes").arg(name(r.state())).arg(fed)));
    QVERIFY(fed <= 1024 * 1024);
}

void TstHttpResponse::survivesGarbageAndMutations() {
    // Deterministic: a fixed seed, so a failure here can be replayed.
    QRandomGenerator random(20261215);
    const QList<QByteArray> seeds = {
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
        "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    };
    // Three rounds in four damage one of the seeds, taken in turn; the fourth uses random bytes
    // instead.
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds[round % seeds.size()];
        if (round % 4 == 3) {
            // Gives 0 to 199 bytes. Bytes gained by resizing are uninitialized, so the loop must
            // overwrite them all for a run to be repeatable.
            bytes.resize(random.bounded(200));
            for (char& c : bytes) c = static_cast<char>(random.bounded(256));
        } else {
            const int edits = 1 + random.bounded(4);
            // Removals can empty the array, and there would then be no position left to draw.
            for (int i = 0; i < edits && !bytes.isEmpty(); ++i) {
                const int at = random.bounded(int(bytes.size()));
                switch (random.bounded(3)) {
                    case 0:
                        bytes[at] = static_cast<char>(random.bounded(256));
                        break;
                    case 1:
                        bytes.remove(at, 1);
                        break;
                    default:
                        // Copies up to three bytes from one place to another, which can double a
                        // digit or a line end.
                        bytes.insert(at, bytes.mid(random.bounded(int(bytes.size())), 3));
                }
            }
        }
        HttpResponseReader r;
        qsizetype at = 0;
        while (at < bytes.size()) {
            // At least one byte and at most all that are left: with 5 left, n is 1 to 5. So the
            // loop moves on each time and stays within the array.
            const qsizetype n = 1 + random.bounded(int(bytes.size() - at));
            r.feed(view(bytes.mid(at, n)));
            at += n;
        }
        // Whatever came before, the close must settle the answer; still being in Head or Body here
        // is an error. The message gives the bytes in hex, as they may not be printable.
        const State last = r.finish();
        QVERIFY2(last == State::Complete || last == State::Failed,
                 qPrintable(QString::fromLatin1(bytes.toHex())));
    }
}

// The reader works on plain bytes without an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TstHttpResponse)
#include "tst_http_response.moc"
