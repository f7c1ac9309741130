// The board's answers in gzip, in-process without a socket: which Accept-Encoding values take
// it, a compressed answer decoding to the very bytes of the plain one (the page's files, a run's
// JSON and CSV) while small answers stay plain, each form's own ETag and the 304s they get, and
// on the real board over a socket the length HEAD gives.

#include <zlib.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "board/board.h"
#include "board/http/board_routes.h"
#include "board/http/content_encoding.h"
#include "support/board_process.h"
#include "support/loopback_http_server.h"
#include "support/race_script.h"
#include "transport/url_encoding.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

using enum Method;

// The bytes a gzip stream holds; a null array when it is no whole gzip stream.
QByteArray gunzipped(const QByteArray& packed) {
    // Zeroed, so zlib uses its own allocation functions and starts with no input.
    z_stream z{};
    // 15 is the largest window, and the 16 added to it makes zlib accept a gzip wrapper and
    // nothing else. A body in the zlib or raw deflate format therefore fails here instead of
    // decoding by chance.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    // The input pointer of zlib is not const by default, but inflate() only reads through it, so
    // the array is not changed.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    QByteArray out;
    int done = Z_OK;
    // inflate() returns Z_OK as long as it gets on and Z_STREAM_END after the trailer has been
    // checked. A stream cut short ends the loop too, with Z_BUF_ERROR, as there is no more input
    // to get on with.
    while (done == Z_OK) {
        char chunk[16384];
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        done = inflate(&z, Z_NO_FLUSH);
        // avail_out is what is left free in the chunk. With 16384 bytes of room and 384 left,
        // 16000 bytes are taken over.
        out.append(chunk, qsizetype(sizeof chunk - z.avail_out));
    }
    // Bytes left after the end of the stream also make it no whole stream, so a body with
    // something appended is not accepted.
    const bool whole = done == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : QByteArray();
}

// The name is compared without regard to case and the first match counts. A missing header gives a
// null array, which equals an empty one in QCOMPARE, so tests check for absence by comparing with
// QByteArray().
QByteArray headerOf(const Answer& answer, QByteArrayView name) {
    for (const auto& [key, value] : answer.headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// Text that compresses as a page does: repeated words, some variety.
QByteArray pageText(const QByteArray& start, int lines) {
    QByteArray text = start;
    for (int i = 0; i < lines; ++i)
        text += "<p class=\"row\">line " + QByteArray::number(i) + " of the page</p>\n";
    return text;
}

// A board with a race of 40 finishers, its routes, and a page of a large HTML file, a large
// module, and a small style sheet.
class Rig {
public:
    // The page's files are written before the routes are made, and the finishers are reported
    // through those routes, so the race gets into the board the same way as any later report.
    Rig() {
        const QString web = dir_.filePath(QStringLiteral("web"));
        QDir().mkpath(web);
        const auto write = [&](const char* name, const QByteArray& bytes) {
            QFile file(web + '/' + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        };
        // A row has at least 38 bytes, so 80 rows make over 3 KB and the 60 of the module over 2
        // KB, both clear of the 1 KB under which answers stay plain. The style sheet has 19 bytes.
        write("index.html", pageText("<!doctype html>\n", 80));
        write("app.js", pageText("// the page's module\n", 60));
        write("style.css", "body { margin: 0 }\n");
        board_ = std::make_unique<Board>(
            std::make_unique<BoardStore>(dir_.filePath(QStringLiteral("data"))));
        BoardServerConfig config;
        config.webRoot = web;
        routes_ = std::make_unique<BoardRoutes>(*board_, config);
        // The seconds run from 11 to 50 and so stay in range, and the hundredths are padded: bib 1
        // gets 1:11.03 and bib 40 gets 1:50.20, from 120 % 100.
        for (int bib = 1; bib <= 40; ++bib)
            report(QStringLiteral("fin 1 %1 1:%2.%3")
                       .arg(bib)
                       .arg(10 + bib)
                       .arg(bib * 3 % 100, 2, 10, QLatin1Char('0')));
    }

    // Puts one GET request to the routes and returns the answer. The target is split at the first
    // question mark; without one the whole target is the path and the query stays empty.
    Answer ask(const QByteArray& target, const Headers& headers = {}) {
        HttpRequest r;
        r.method = Get;
        const qsizetype question = target.indexOf('?');
        r.path = target.left(question < 0 ? target.size() : question);
        if (question >= 0) r.query = target.mid(question + 1);
        r.peer = QHostAddress(QStringLiteral("127.0.0.1"));
        r.headers = headers;
        std::optional<Answer> answer;
        // The answer comes through a callback, which may run at once or later from the event loop,
        // so it is copied out and waited for.
        routes_->answer(std::move(r), [&](const Answer& a) { answer = a; });
        // QVERIFY leaves its function with a plain return, which a function returning an Answer
        // does not allow, so it sits in a lambda of its own. After a timeout the failure is
        // recorded and ask() goes on with an empty Answer.
        [&] { QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 5000)); }();
        return answer.value_or(Answer{});
    }

private:
    // Turns a line of the race script into the report's URL and hands its path and query to the
    // routes; the host in the URL plays no part. Any status but 200 is recorded as a failure.
    void report(const QString& line) {
        const HttpUrl url = splitHttpUrl(test::reportUrl("http://127.0.0.1/zefa/", line));
        QCOMPARE(int(ask(QByteArray::fromStdString(encodeRequestTarget(url.target))).status), 200);
    }

    // Members are destroyed in reverse order: the routes go before the board they refer to, and
    // the directory is removed last, after the board that keeps its data there.
    QTemporaryDir dir_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<BoardRoutes> routes_;
};

// The run that the constructor's reports fill, so its JSON is large enough to be compressed.
const QByteArray kRun = "/api/races/AL2026121501/runs/1";
const Headers kTakesGzip{{"Accept-Encoding", "gzip, deflate, br"}};

}  // namespace

// Qt Test runs the slots in the order they are declared, and several share one board. The slot
// that adds a finisher therefore has to stay behind those that read it; the last one uses a board
// process of its own.
class TstAnswerEncoding : public QObject {
    Q_OBJECT
private slots:
    void acceptEncodingIsReadWithItsWeights_data();
    void acceptEncodingIsReadWithItsWeights();
    void aCompressedAnswerDecodesToThePlainOne_data();
    void aCompressedAnswerDecodesToThePlainOne();
    void eachFormHasItsOwnTagAnd304_data();
    void eachFormHasItsOwnTagAnd304();
    void aNewVersionIsCompressedAnew();
    void headGivesTheCompressedLength();

private:
    // One board for the tests that read (and, last, the one that adds a finisher).
    Rig& rig() {
        // Built at the first call, so the table of header values runs without a board and the
        // later tests find the same one.
        if (!rig_) rig_ = std::make_unique<Rig>();
        return *rig_;
    }
    std::unique_ptr<Rig> rig_;
};

void TstAnswerEncoding::acceptEncodingIsReadWithItsWeights_data() {
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("gzip") << QByteArray("gzip") << true;
    QTest::newRow("a browser's list") << QByteArray("gzip, deflate, br") << true;
    QTest::newRow("any case, spaces") << QByteArray("  GZip ; Q=1 ") << true;
    QTest::newRow("x-gzip") << QByteArray("x-gzip") << true;
    QTest::newRow("q=0 means no") << QByteArray("gzip;q=0") << false;
    QTest::newRow("q=0.000 means no") << QByteArray("br, gzip; q=0.000") << false;
    QTest::newRow("the least weight is a yes") << QByteArray("gzip;q=0.001") << true;
    QTest::newRow("a weight below another's is a yes") << QByteArray("br;q=1, gzip;q=0.5") << true;
    // A weight that cannot be read counts as a refusal and not as the default of 1. The same holds
    // for the two rows after this one.
    QTest::newRow("a weight over 1 is no weight") << QByteArray("gzip;q=1.5") << false;
    QTest::newRow("a weight of four decimals is no weight") << QByteArray("gzip;q=0.5000") << false;
    QTest::newRow("a weight that is no number") << QByteArray("gzip;q=abc") << false;
    QTest::newRow("other codings only") << QByteArray("deflate, br, identity") << false;
    QTest::newRow("*") << QByteArray("*") << true;
    QTest::newRow("*;q=0") << QByteArray("*;q=0") << false;
    // What is said of gzip by name outweighs the star, in whichever order they stand: here the
    // refusal wins, in the next row the admission.
    QTest::newRow("gzip refused by name, * admitted") << QByteArray("gzip;q=0, *") << false;
    QTest::newRow("* refused, gzip admitted by name") << QByteArray("*;q=0, gzip") << true;
    QTest::newRow("a name that only begins with gzip") << QByteArray("gzipped") << false;
    QTest::newRow("empty elements") << QByteArray(" , ,gzip,") << true;
}

void TstAnswerEncoding::acceptEncodingIsReadWithItsWeights() {
    QFETCH(QByteArray, header);
    QFETCH(bool, gzip);
    QCOMPARE(acceptsGzip(header), gzip);
}

// varies is kept apart from compressed because a small answer still names Accept-Encoding in Vary,
// although both requests get the same bytes. The refusal has no such header.
void TstAnswerEncoding::aCompressedAnswerDecodesToThePlainOne_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<bool>("varies");
    QTest::newRow("the page (index.html)") << QByteArray("/") << true << true;
    QTest::newRow("a module") << QByteArray("/app.js") << true << true;
    QTest::newRow("a run's JSON") << kRun << true << true;
    QTest::newRow("a run's CSV") << kRun + ".csv" << true << true;
    QTest::newRow("a style sheet under 1 KB stays plain")
        << QByteArray("/style.css") << false << true;
    QTest::newRow("the ticker's JSON under 1 KB stays plain")
        << QByteArray("/api/message") << false << true;
    QTest::newRow("a refusal is no representation") << QByteArray("/nothing") << false << false;
}

// Asks for the same target twice, without and with gzip admitted. Status, type and Vary have to
// agree; the encoding, body and tag differ just where the answer is large enough to be packed.
void TstAnswerEncoding::aCompressedAnswerDecodesToThePlainOne() {
    QFETCH(QByteArray, target);
    QFETCH(bool, compressed);
    QFETCH(bool, varies);

    Rig& rig = this->rig();
    const Answer plain = rig.ask(target);
    const Answer packed = rig.ask(target, kTakesGzip);
    QCOMPARE(plain.status, packed.status);
    QCOMPARE(headerOf(plain, "Content-Encoding"), QByteArray());
    QCOMPARE(headerOf(plain, "Vary"), varies ? QByteArray("Accept-Encoding") : QByteArray());
    QCOMPARE(headerOf(packed, "Vary"), varies ? QByteArray("Accept-Encoding") : QByteArray());
    QCOMPARE(plain.contentType, packed.contentType);
    if (!compressed) {
        QCOMPARE(headerOf(packed, "Content-Encoding"), QByteArray());
        QCOMPARE(packed.body, plain.body);
        // Same bytes, same tag: a small answer has one form, so the tag must not get the gzip
        // suffix.
        QCOMPARE(headerOf(packed, "ETag"), headerOf(plain, "ETag"));
        return;
    }
    QCOMPARE(headerOf(packed, "Content-Encoding"), QByteArray("gzip"));
    // Half is a loose limit for such repetitive text. It shows that the body was really packed and
    // not just wrapped in the gzip format.
    QVERIFY2(packed.body.size() < plain.body.size() / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(packed.body.size()).arg(plain.body.size())));
    QCOMPARE(gunzipped(packed.body), plain.body);
    const QByteArray tag = headerOf(plain, "ETag");
    // The suffix goes inside the quotes: chopped(1) takes the closing one off, so "abc" in quotes
    // becomes "abc-gz" in quotes.
    QCOMPARE(headerOf(packed, "ETag"), tag.chopped(1) + "-gz\"");
}

void TstAnswerEncoding::eachFormHasItsOwnTagAnd304_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("acceptEncoding");
    QTest::addColumn<QByteArray>("held");  // "plain", "gz": the forms' tags; else as it is
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("tag");  // the answer's ETag: "plain" or "gz"
    QTest::addColumn<bool>("compressedBody");

    // The same cases are run for a run's JSON and for a file of the page, so both kinds of answer
    // are held to one rule for their tags.
    for (const QByteArray& target : {kRun, QByteArray("/app.js")}) {
        const QByteArray what = target == kRun ? "run JSON: " : "page file: ";
        // The return type has to be written out: without it the lambda would return a copy of the
        // QTestData, and the values would not go into the row of the table.
        const auto row = [&](const char* name) -> QTestData& { return QTest::newRow(what + name); };
        row("takes gzip, holds the gzip form")
            << target << QByteArray("gzip") << QByteArray("gz") << 304 << QByteArray("gz") << false;
        row("takes gzip, holds the plain form: may keep it")
            << target << QByteArray("gzip") << QByteArray("plain") << 304 << QByteArray("plain")
            << false;
        // When both held tags are current, the one reported is that of the form this client would
        // be sent now, the gzip form.
        row("takes gzip, holds both") << target << QByteArray("gzip") << QByteArray("plain, gz")
                                      << 304 << QByteArray("gz") << false;
        row("takes gzip, holds the gzip form weakly")
            << target << QByteArray("gzip") << QByteArray("W/gz") << 304 << QByteArray("gz")
            << false;
        row("takes gzip, holds *")
            << target << QByteArray("gzip") << QByteArray("*") << 304 << QByteArray("gz") << false;
        row("takes gzip, holds another version")
            << target << QByteArray("gzip") << QByteArray("\"0123-gz\"") << 200 << QByteArray("gz")
            << true;
        // The content is the same, but this client does not admit gzip, so its held gzip form does
        // not count and it gets the plain body with 200.
        row("takes no gzip, holds the gzip form: the plain form")
            << target << QByteArray() << QByteArray("gz") << 200 << QByteArray("plain") << false;
        row("gzip;q=0, holds the gzip form: the plain form")
            << target << QByteArray("gzip;q=0") << QByteArray("gz") << 200 << QByteArray("plain")
            << false;
        row("takes no gzip, holds the plain form")
            << target << QByteArray() << QByteArray("plain") << 304 << QByteArray("plain") << false;
    }
}

// The tags depend on the content, so they are asked from the board first and then put into the
// row's header. The third request is the one under test.
void TstAnswerEncoding::eachFormHasItsOwnTagAnd304() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, acceptEncoding);
    QFETCH(QByteArray, held);
    QFETCH(int, status);
    QFETCH(QByteArray, tag);
    QFETCH(bool, compressedBody);

    Rig& rig = this->rig();
    const QByteArray plainTag = headerOf(rig.ask(target), "ETag");
    const QByteArray gzTag = headerOf(rig.ask(target, kTakesGzip), "ETag");
    // If both forms had one tag, the checks below could not tell which form was meant.
    QVERIFY(plainTag != gzTag);
    // Puts the real tags in place of the words: "plain, gz" becomes a list of two tags and "W/gz"
    // a weak one. The star holds neither word and stays as it is.
    held.replace("plain", plainTag).replace("gz", gzTag);
    Headers headers{{"If-None-Match", held}};
    // An empty value in the row stands for a request without the header, not for one with an empty
    // header.
    if (!acceptEncoding.isEmpty()) headers.append({"Accept-Encoding", acceptEncoding});
    const Answer answer = rig.ask(target, headers);
    QCOMPARE(int(answer.status), status);
    QCOMPARE(headerOf(answer, "ETag"), tag == "gz" ? gzTag : plainTag);
    QCOMPARE(headerOf(answer, "Vary"), QByteArray("Accept-Encoding"));
    QCOMPARE(headerOf(answer, "Content-Encoding"),
             compressedBody ? QByteArray("gzip") : QByteArray());
    // A 304 carries the tag and Vary like a full answer, but no body and no Content-Encoding.
    if (status == 304) QCOMPARE(answer.body, QByteArray());
}

// A packed body kept from an earlier request must not be served once the run has changed. The tag
// has to change and the new body has to decode to the new plain answer.
void TstAnswerEncoding::aNewVersionIsCompressedAnew() {
    Rig& rig = this->rig();  // the last test to use it: this one changes it
    const Answer before = rig.ask(kRun, kTakesGzip);
    const HttpUrl url =
        splitHttpUrl(test::reportUrl("http://127.0.0.1/zefa/", QStringLiteral("fin 1 99 0:59.00")));
    QCOMPARE(int(rig.ask(QByteArray::fromStdString(encodeRequestTarget(url.target))).status), 200);
    const Answer after = rig.ask(kRun, kTakesGzip);
    QVERIFY(headerOf(after, "ETag") != headerOf(before, "ETag"));
    QCOMPARE(gunzipped(after.body), rig.ask(kRun).body);
    // Bib 99 is not among the 40 of the constructor, so finding it shows that the packed body
    // holds the new report. The JSON gives bibs as strings of three digits.
    QVERIFY(gunzipped(after.body).contains("\"099\""));
}

// Needs a real connection, as the length is a matter of the bytes on the wire. GET and HEAD are
// sent to the same board, and the length in both heads is compared with the packed body that GET
// received.
void TstAnswerEncoding::headGivesTheCompressedLength() {
    test::reachLoopbackDirectly();
    QTemporaryDir dir;
    test::BoardProcess board(dir.filePath(QStringLiteral("data")));
    QVERIFY2(board.start(), qPrintable(board.failure));
    // The head of an answer, and what follows it on the connection.
    const auto exchange = [&](const QByteArray& method) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, board.port());
        [&] { QVERIFY(socket.waitForConnected(5000)); }();
        socket.write(method +
                     " / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n"
                     "Connection: close\r\n\r\n");
        QByteArray data;
        QElapsedTimer clock;
        clock.start();
        // Until the head and the body it announces (none for HEAD) are in, or the board closes.
        const auto whole = [&] {
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0) return false;
            const qsizetype at = data.indexOf("\r\nContent-Length: ");
            // 18 is the length of the text searched for, line break included, so the rest starts
            // at the digits. HEAD announces a length too but sends no body; waiting for one would
            // last until the time ran out.
            const qsizetype length =
                method == "HEAD" ? 0 : data.mid(at + 18).split('\r')[0].toInt();
            return data.size() >= end + 4 + length;
        };
        // Bytes that are already buffered are asked for first, since waitForReadyRead() reports
        // new data only. The loop ends when the answer is whole, after a second without data, when
        // the board closes, or after ten seconds in all.
        while (!whole() && clock.elapsed() < 10'000 &&
               (socket.bytesAvailable() > 0 || socket.waitForReadyRead(1000)))
            data += socket.readAll();
        const qsizetype end = data.indexOf("\r\n\r\n");
        return std::make_pair(data.left(end), data.mid(end + 4));
    };
    const auto [getHead, body] = exchange("GET");
    const auto [headHead, nothing] = exchange("HEAD");
    QVERIFY2(getHead.contains("\r\nContent-Encoding: gzip\r\n"), getHead.constData());
    QVERIFY2(headHead.contains("\r\nContent-Encoding: gzip\r\n"), headHead.constData());
    // Made from the bytes that arrived, not from the header, so GET's own announcement is checked
    // as well as HEAD's.
    const QByteArray length = "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    QVERIFY2(getHead.contains(length), getHead.constData());
    QVERIFY2(headHead.contains(length), headHead.constData());
    QCOMPARE(nothing, QByteArray());
    QVERIFY(gunzipped(body).startsWith("<!doctype html>"));
}

// No widgets are used, so a QCoreApplication is enough; the tests still need its event loop for
// answers that come later.
QTEST_GUILESS_MAIN(TstAnswerEncoding)
#include "tst_answer_encoding.moc"
