// Off Windows the timing application runs under Wine: its drive paths lie in the Wine prefix.

#include <QtTest>

#include "platform/cp932_text.h"
#include "platform/drive_path.h"
#include "support/temp_wine_prefix.h"

using namespace sokuho;

// Expected paths are written relative to the prefix and joined to its root at the comparison, as
// the root is known only at run time.
class TestDrivePathPosix : public QObject {
    Q_OBJECT
private slots:
    // C: lies in drive_c, while another letter goes through dosdevices under its lower-case name:
    // "D:\logs\a.txt" becomes "/dosdevices/d:/logs/a.txt". Backslashes turn into slashes in both
    // cases.
    void drivePath_data() {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<QString>("relative");  // to the prefix; "" for paths without a drive
        QTest::newRow("settings") << QStringLiteral("C:\\ZEFA Apli\\Alpine\\Pravelon.ini")
                                  << QStringLiteral("/drive_c/ZEFA Apli/Alpine/Pravelon.ini");
        QTest::newRow("lower-case drive")
            << QStringLiteral("c:\\x") << QStringLiteral("/drive_c/x");
        QTest::newRow("folder without slash") << QStringLiteral("C:\\ZEFA Apli\\Cross\\Weblog")
                                              << QStringLiteral("/drive_c/ZEFA Apli/Cross/Weblog");
        QTest::newRow("other drive")
            << QStringLiteral("D:\\logs\\a.txt") << QStringLiteral("/dosdevices/d:/logs/a.txt");
        QTest::newRow("japanese") << QStringLiteral("C:\\速報\\ログ.txt")
                                  << QStringLiteral("/drive_c/速報/ログ.txt");
    }
    void drivePath() {
        QFETCH(QString, windows);
        QFETCH(QString, relative);
        // localPath gets no prefix as an argument, so this object has to exist before the call and
        // stay alive during it.
        test::TempWinePrefix prefix;
        QCOMPARE(localPath(text::fromUnicode(windows)), prefix.root() + relative);
    }

    void drivePathDefaultsToHomeWine() {
        // The environment belongs to the whole process, so the old value is read before it is
        // unset. An unset variable and an empty one both read as no bytes; the separate flag tells
        // them apart, and only a variable that was set is put back.
        const QByteArray old = qgetenv("WINEPREFIX");
        const bool had = qEnvironmentVariableIsSet("WINEPREFIX");
        qunsetenv("WINEPREFIX");
        QCOMPARE(localPath("C:\\a"), QDir::homePath() + QStringLiteral("/.wine/drive_c/a"));
        if (had) qputenv("WINEPREFIX", old);
    }
};

QTEST_GUILESS_MAIN(TestDrivePathPosix)
#include "tst_drive_path_posix.moc"
