// What else than a file may stand under a log's name on a POSIX system: a named pipe (with a
// writer that holds it open but writes nothing, or none), a device behind a symbolic link, a
// folder. None is opened for reading, none makes the read wait, and a file put under the name
// afterwards is read again.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QtTest>

#include "platform/shared_read_file.h"

using namespace sokuho;

class TestSharedReadFilePosix : public QObject {
    Q_OBJECT
private slots:
    void onlyARegularFileIsRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("named pipe with a writer that writes nothing") << "fifo with writer";
        QTest::newRow("symbolic link to /dev/zero") << "/dev/zero";
        QTest::newRow("symbolic link to /dev/null") << "/dev/null";
        QTest::newRow("folder") << "folder";
        QTest::newRow("symbolic link to a folder") << "link to folder";
    }
    void onlyARegularFileIsRead() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race1.txt"));
        const QByteArray name = QFile::encodeName(path);
        int writer = -1;
        if (kind.startsWith(QLatin1String("fifo"))) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            // Read and write, so that this open does not wait for a reader either.
            if (kind == QLatin1String("fifo with writer"))
                QVERIFY((writer = ::open(name.constData(), O_RDWR | O_NONBLOCK)) >= 0);
        } else if (kind.startsWith(QLatin1String("/dev/"))) {
            QVERIFY(QFile::link(kind, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else {
            QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")), path));
        }

        {
            SharedReadFile file(path);
            QVERIFY(!file.isOpen());
            QCOMPARE(file.readAll(), std::nullopt);
        }
        if (writer >= 0) ::close(writer);

        // Once a file stands there again, it is read.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().rmdir(path));
        else
            QVERIFY(QFile::remove(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a\r\n");
        file.close();
        QCOMPARE(SharedReadFile(path).readAll(), std::optional<QByteArray>("a\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSharedReadFilePosix)
#include "tst_shared_read_file_posix.moc"
