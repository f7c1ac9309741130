#include <QtTest>
#include <memory>
#include <string>

#include "messages/message_file.h"
#include "platform/error.h"
#include "support/message_folder_test.h"

using namespace sokuho;

class TestMessageFile : public test::MessageFolderTest {
    Q_OBJECT

private slots:
    void boundary_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QByteArray>("boundary");
        QTest::newRow("morning") << QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 123))
                                 << QByteArray("--------121526090507123");
        QTest::newRow("evening, small milliseconds")
            << QDateTime(QDate(2000, 1, 2), QTime(23, 59, 59, 9))
            << QByteArray("--------010200235959009");
    }
    void boundary() {
        QFETCH(QDateTime, when);
        QFETCH(QByteArray, boundary);
        const std::string built = multipartBoundary(when);
        QCOMPARE(QByteArray::fromStdString(built), boundary);
        QCOMPARE(built.size(), size_t(23));
    }

    // Created anew each time: a longer old file leaves nothing behind.
    void writerReplacesTheFile() {
        {
            MessageFileWriter w;
            w.writeLine("a much longer first message");
        }
        {
            MessageFileWriter w;
            w.writeLine("ok");
        }
        QCOMPARE(messageFile(), QByteArray("ok\r\n"));
    }

    // The body takes the bytes on disk, and no other content: a byte that is not text (NUL,
    // a lone CR) travels as it is.
    void bodyCarriesTheFileAsOnDisk() {
        const QByteArray content("x\0y\rz\r\n", 7);
        {
            QFile f(QString::fromLatin1(kMessageFileName));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const MultipartBody body(QString::fromLatin1(kMessageFileName),
                                 QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 123)));
        QCOMPARE(QByteArray::fromStdString(body.bytes()),
                 "----------121526090507123\r\n"
                 "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n"
                 "Content-Type: FILE\r\n"
                 "\r\n" +
                     content +
                     "\r\n"
                     "----------121526090507123--\r\n");
    }

    // While any body lives the file cannot be created anew; once the last one goes it can.
    void bodyHoldsTheFileAgainstWriters() {
        const QString path = QString::fromLatin1(kMessageFileName);
        MessageFileWriter(path).writeLine("first");
        auto first = std::make_unique<MultipartBody>(path, QDateTime::currentDateTime());
        auto second = std::make_unique<MultipartBody>(path, QDateTime::currentDateTime());
        QVERIFY_THROWS_EXCEPTION(Error, MessageFileWriter{path});
        // Named differently but the same file.
        QVERIFY_THROWS_EXCEPTION(Error, MessageFileWriter{QDir::currentPath() + "/./" + path});
        first.reset();
        QVERIFY_THROWS_EXCEPTION(Error, MessageFileWriter{path});
        second.reset();
        MessageFileWriter(path).writeLine("second");
        QCOMPARE(messageFile(), QByteArray("second\r\n"));
    }

    void fileErrors() {
        // A folder where the file should be: neither created nor read.
        QVERIFY(QDir().mkdir(QString::fromLatin1(kMessageFileName)));
        QVERIFY_THROWS_EXCEPTION(Error, MessageFileWriter{});
        QVERIFY_THROWS_EXCEPTION(Error, MultipartBody(QString::fromLatin1(kMessageFileName),
                                                      QDateTime::currentDateTime()));
        QVERIFY_THROWS_EXCEPTION(
            Error, MultipartBody(QStringLiteral("missing.txt"), QDateTime::currentDateTime()));
    }

    // A disk that refuses the bytes stops the send rather than letting a cut-off file be posted.
    void writeThatDoesNotReachTheDisk() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), QString::fromLatin1(kMessageFileName)));
        MessageFileWriter w;
        QVERIFY_THROWS_EXCEPTION(Error, w.writeLine("message"));
    }
};

QTEST_GUILESS_MAIN(TestMessageFile)
#include "tst_message_file.moc"
