// The text message's multipart body as the board reads it: the uploader's exact bytes, other
// well-formed shapes, and bodies that must be refused rather than half read.

#include <QtTest>
#include <variant>

#include "board/multipart_reader.h"
#include "messages/message_file.h"

using namespace sokuho::board;

namespace {

// The uploader's body, built by the uploader's own code: one part "fl" holding the message file.
struct UploaderBody {
    std::string boundary;
    std::string bytes;
};

UploaderBody uploaderBody(const QByteArray& fileBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upfaileMG.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fileBytes) != fileBytes.size()) return {};
    file.close();
    const sokuho::MultipartBody body(path, QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 123)));
    return {body.boundary(), body.bytes()};
}

}  // namespace

class TstMultipartReader : public QObject {
    Q_OBJECT
private slots:
    void readsTheUploadersBody_data();
    void readsTheUploadersBody();
    void readsOtherWellFormedBodies_data();
    void readsOtherWellFormedBodies();
    void refuses_data();
    void refuses();
    void boundaryOfTheContentType_data();
    void boundaryOfTheContentType();
};

void TstMultipartReader::readsTheUploadersBody_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("cp932 line") << QByteArray("\x83\x8c\x81\x5b\x83\x58\r\n");
    QTest::newRow("cancel: only CR LF") << QByteArray("\r\n");
    QTest::newRow("line holding dashes and the boundary without CR LF before it")
        << QByteArray("----------121526090507123 x\r\n");
}

void TstMultipartReader::readsTheUploadersBody() {
    QFETCH(QByteArray, file);
    const UploaderBody body = uploaderBody(file);
    QVERIFY(!body.bytes.empty());
    const auto parts = readMultipart(body.bytes, body.boundary);
    QVERIFY(std::holds_alternative<std::vector<FormPart>>(parts));
    const auto& list = std::get<std::vector<FormPart>>(parts);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].name, std::string("fl"));
    QCOMPARE(list[0].fileName, std::string("upfaileMG.txt"));
    QCOMPARE(list[0].contentType, std::string("FILE"));
    QCOMPARE(QByteArray::fromStdString(list[0].data), file);
}

void TstMultipartReader::readsOtherWellFormedBodies_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArrayList>("namesAndData");
    QTest::newRow("preamble before the first boundary")
        << QByteArray("ignored\r\n--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--b--")
        << QByteArrayList{"a", "1"};
    QTest::newRow("two parts, unquoted name, empty data")
        << QByteArray(
               "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n\r\n--b\r\n"
               "content-disposition: form-data; name=\"fl\"\r\n\r\nx\r\n--b--\r\n")
        << QByteArrayList{"a", "", "fl", "x"};
    QTest::newRow("part without headers")
        << QByteArray("--b\r\n\r\nraw\r\n--b--") << QByteArrayList{"", "raw"};
    QTest::newRow("blanks after a boundary, epilogue after the end")
        << QByteArray(
               "--b  \r\nContent-Disposition: form-data; "
               "name=\"a;b\"\r\n\r\n1\r\n--b--\r\nepilogue")
        << QByteArrayList{"a;b", "1"};
    QTest::newRow("no parts at all") << QByteArray("--b--\r\n") << QByteArrayList{};
}

void TstMultipartReader::readsOtherWellFormedBodies() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayList, namesAndData);
    const auto parts = readMultipart(body.toStdString(), "b");
    QVERIFY2(std::holds_alternative<std::vector<FormPart>>(parts),
             std::holds_alternative<MultipartError>(parts)
                 ? std::get<MultipartError>(parts).reason.c_str()
                 : "");
    QByteArrayList got;
    for (const auto& p : std::get<std::vector<FormPart>>(parts)) {
        got << QByteArray::fromStdString(p.name) << QByteArray::fromStdString(p.data);
    }
    QCOMPARE(got, namesAndData);
}

void TstMultipartReader::refuses_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no boundary anywhere") << QByteArray("hello");
    QTest::newRow("never closed") << QByteArray(
        "--b\r\nContent-Disposition: form-data; name=a\r\n\r\n1");
    QTest::newRow("boundary line not ended") << QByteArray("--bx");
    QTest::newRow("headers never ended") << QByteArray("--b\r\nContent-Disposition: x\r\n--b--");
    QTest::newRow("header without colon") << QByteArray("--b\r\nnonsense\r\n\r\n1\r\n--b--");
    QTest::newRow("boundary only on a line of its own without CR LF")
        << QByteArray("--b\r\n\r\n1\n--b--");
    QByteArray many;
    for (int i = 0; i <= int(kMaxFormParts); ++i) many += "--b\r\n\r\nx\r\n";
    many += "--b--";
    QTest::newRow("too many parts") << many;
    QTest::newRow("header block too long") << QByteArray(
        "--b\r\nX: " + QByteArray(int(kMaxPartHeaderBytes), 'h') + "\r\n\r\n1\r\n--b--");
}

void TstMultipartReader::refuses() {
    QFETCH(QByteArray, body);
    QVERIFY(std::holds_alternative<MultipartError>(readMultipart(body.toStdString(), "b")));
}

void TstMultipartReader::boundaryOfTheContentType_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("boundary");  // empty: refused
    QTest::newRow("the uploader's")
        << QByteArray("multipart/form-data; boundary=--------121526090507123")
        << QByteArray("--------121526090507123");
    QTest::newRow("quoted, other case, more parameters")
        << QByteArray("Multipart/Form-Data; charset=x; boundary=\"a b\"") << QByteArray("a b");
    QTest::newRow("other type") << QByteArray("text/plain; boundary=x") << QByteArray();
    QTest::newRow("no boundary") << QByteArray("multipart/form-data") << QByteArray();
    QTest::newRow("empty boundary") << QByteArray("multipart/form-data; boundary=") << QByteArray();
    QTest::newRow("boundary of 71 bytes")
        << QByteArray("multipart/form-data; boundary=" + QByteArray(71, 'x')) << QByteArray();
}

void TstMultipartReader::boundaryOfTheContentType() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, boundary);
    const auto got = formBoundary(contentType.toStdString());
    if (boundary.isEmpty()) {
        QVERIFY(std::holds_alternative<MultipartError>(got));
    } else {
        QVERIFY(std::holds_alternative<std::string>(got));
        QCOMPARE(QByteArray::fromStdString(std::get<std::string>(got)), boundary);
    }
}

QTEST_GUILESS_MAIN(TstMultipartReader)
#include "tst_multipart_reader.moc"
