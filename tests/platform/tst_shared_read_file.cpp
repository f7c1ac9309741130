// A file read while another program writes it: the writer may append to it, truncate, rename or
// delete it in the middle of a read, and the read goes on with what it opened.

#include <QSaveFile>
#include <QtTest>

#include "platform/shared_read_file.h"

using namespace sokuho;

namespace {

QString write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode) || file.write(bytes) != bytes.size())
        return file.errorString();
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

QString replace(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

}  // namespace

class TestSharedReadFile : public QObject {
    Q_OBJECT
private slots:
    void readsWhatIsThere() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("大回転.txt"));
        QCOMPARE(SharedReadFile(path).readAll(), std::nullopt);
        QCOMPARE(SharedReadFile(QString()).readAll(), std::nullopt);
        QVERIFY(!SharedReadFile(dir.path()).isOpen());  // a folder is no file to read

        QCOMPARE(write(path, QByteArray(), QIODevice::Truncate), QString());
        QCOMPARE(SharedReadFile(path).readAll(), std::optional<QByteArray>(QByteArray()));

        // Larger than the room readAll makes at first beyond the size it saw: it grows.
        QByteArray big;
        for (int i = 0; big.size() < 300'000; ++i) big += QByteArray::number(i) + "\r\n";
        QCOMPARE(write(path, big, QIODevice::Truncate), QString());
        SharedReadFile file(path);
        QVERIFY(file.isOpen());
        char head[5];
        QCOMPARE(file.read(head, 5), 5);
        QCOMPARE(QByteArray(head, 5), big.left(5));
        QCOMPARE(write(path, "more", QIODevice::Append), QString());
        QCOMPARE(file.readAll(), std::optional<QByteArray>(big.mid(5) + "more"));
        QCOMPARE(file.read(head, 5), 0);
    }

    // A file that grows while it is read is read up to the size it had when opened and a margin,
    // never on for as long as it keeps growing; the next read takes what came after.
    void aFileThatGrowsIsReadUpToABound() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race1.txt"));
        const QByteArray first(1000, 'a');
        QCOMPARE(write(path, first, QIODevice::Truncate), QString());
        SharedReadFile file(path);
        QVERIFY(file.isOpen());
        QCOMPARE(file.openedSize(), first.size());
        const QByteArray grown(SharedReadFile::kGrowthMargin + 5000, 'b');
        QCOMPARE(write(path, grown, QIODevice::Append), QString());
        const std::optional<QByteArray> read = file.readAll();
        QVERIFY(read);
        QCOMPARE(read->size(), first.size() + SharedReadFile::kGrowthMargin);
        QCOMPARE(*read, (first + grown).left(read->size()));
        QCOMPARE(SharedReadFile(path).readAll(), std::optional<QByteArray>(first + grown));
    }

    // What the timing application does to its log while a read has it open, then a read of the
    // name once that read is over, which finds the file as it is now.
    void theWriterIsNeverRefused_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("duringTheRead");
        QTest::addColumn<QByteArray>("atTheName");  // null: no file there any more
        QTest::newRow("append") << "append" << true << QByteArray("a\r\nb\r\n");
        QTest::newRow("truncate and write") << "truncate" << true << QByteArray("x\r\n");
        QTest::newRow("rename") << "rename" << true << QByteArray();
        QTest::newRow("delete") << "delete" << true << QByteArray();
        // Windows renames no file over one that is open, whatever the open shares (only
        // ReplaceFile could): closing straight after each read is what leaves the way free.
        QTest::newRow("replace by another file") << "replace" << false << QByteArray("new\r\n");
    }
    void theWriterIsNeverRefused() {
        QFETCH(QString, action);
        QFETCH(bool, duringTheRead);
        QFETCH(QByteArray, atTheName);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race1.txt"));
        QCOMPARE(write(path, "a\r\n", QIODevice::Truncate), QString());

        const auto act = [&] {
            if (action == "append") {
                QCOMPARE(write(path, "b\r\n", QIODevice::Append), QString());
            } else if (action == "truncate") {
                QCOMPARE(write(path, "x\r\n", QIODevice::Truncate), QString());
            } else if (action == "rename") {
                QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("race1.bak"))));
            } else if (action == "replace") {
                QCOMPARE(replace(path, "new\r\n"), QString());
            } else {
                QVERIFY(QFile::remove(path));
            }
        };
        {
            SharedReadFile reader(path);
            QVERIFY(reader.isOpen());
            char first;
            QCOMPARE(reader.read(&first, 1), 1);
            if (duringTheRead) act();
            // The read goes on with the file it opened, whatever its name is now.
            QVERIFY(reader.readAll());
        }
        if (!duringTheRead) act();
        if (QTest::currentTestFailed()) return;

        const std::optional<QByteArray> now = SharedReadFile(path).readAll();
        QCOMPARE(now.has_value(), !atTheName.isNull());
        if (now) QCOMPARE(*now, atTheName);
    }
};

QTEST_GUILESS_MAIN(TestSharedReadFile)
#include "tst_shared_read_file.moc"
