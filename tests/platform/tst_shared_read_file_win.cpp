// What else than a file on a disk a log's name may reach on Windows: a named pipe (which a read
// would wait on), a device by its old DOS name in any folder, the device namespaces. None is
// opened for reading; a file named with the long-path prefix still is.

#include <windows.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "platform/shared_read_file.h"

using namespace sokuho;

class TestSharedReadFileWin : public QObject {
    Q_OBJECT
private slots:
    void aPipeIsNotRead() {
        const QString name =
            QStringLiteral("\\\\.\\pipe\\sokuho-test-%1").arg(GetCurrentProcessId());
        // A server that never writes: a read of its pipe would wait for good.
        const HANDLE server = CreateNamedPipeW(name.toStdWString().c_str(), PIPE_ACCESS_OUTBOUND,
                                               PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 0, 0, nullptr);
        QVERIFY(server != INVALID_HANDLE_VALUE);
        for (const QString& path :
             {name, QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')),
              QString(name).replace(QLatin1String("\\\\.\\"), QLatin1String("\\\\?\\"))}) {
            SharedReadFile file(path);
            QVERIFY2(!file.isOpen(), qPrintable(path));
        }
        CloseHandle(server);
    }

    void aDeviceIsNotRead_data() {
        QTest::addColumn<QString>("name");  // in a folder of the test's own, unless absolute
        QTest::newRow("NUL") << "NUL";
        QTest::newRow("nul.txt") << "nul.txt";
        QTest::newRow("CON") << "CON";
        QTest::newRow("COM1") << "COM1";
        QTest::newRow("\\\\.\\NUL") << "\\\\.\\NUL";
        QTest::newRow("\\\\?\\GLOBALROOT") << "\\\\?\\GLOBALROOT\\Device\\Null";
    }
    void aDeviceIsNotRead() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = name.startsWith(QLatin1String("\\\\")) ? name : dir.filePath(name);
        SharedReadFile file(path);
        QVERIFY(!file.isOpen());
        QCOMPARE(file.readAll(), std::nullopt);
    }

    void aFileByItsLongPathIsRead() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("race1.txt"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("a\r\n");
        out.close();
        const QString longPath = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(path);
        QCOMPARE(SharedReadFile(longPath).readAll(), std::optional<QByteArray>("a\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSharedReadFileWin)
#include "tst_shared_read_file_win.moc"
