/*
 * Covers small, separate platform helpers: the folder check, date and time pictures, the
 * application title, the error box text, the guard around handlers and the file stamp. Each slot
 * builds the prefix, dialogs or temporary folder it needs, so none relies on another. The error
 * box text and the guard belong together: the messages the guard hands to the dialogs already
 * carry the closing stop that the text function adds.
 */
#include <QSaveFile>
#include <QtTest>

#include "platform/app_title.h"
#include "platform/cp932_text.h"
#include "platform/drive_path.h"
#include "platform/error.h"
#include "platform/file_stamp.h"
#include "platform/handler_guard.h"
#include "platform/user_formats.h"
#include "support/fakes.h"
#include "support/temp_wine_prefix.h"

using namespace sokuho;

class TestPlatformMisc : public QObject {
    Q_OBJECT
private slots:
    void folderExists() {
        test::TempWinePrefix prefix;
        // The namespace is needed because the slot has the same name and would hide the function.
        QVERIFY(!sokuho::folderExists("C:\\ZEFA Apli\\Alpine"));
        prefix.makeFolder("C:\\ZEFA Apli\\Alpine");
        QVERIFY(sokuho::folderExists("C:\\ZEFA Apli\\Alpine"));
        // A file under the name exists but is no folder, so existence alone must not be enough.
        prefix.writeFile("C:\\f.txt", "x");
        QVERIFY(!sokuho::folderExists("C:\\f.txt"));
    }

    void pictures_data() {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        const QDateTime morning(QDate(2026, 3, 4), QTime(9, 5, 7));
        const QDateTime evening(QDate(2026, 12, 15), QTime(21, 45, 0));
        QTest::newRow("short date") << morning << "yyyy/MM/dd"
                                    << "2026/03/04";
        QTest::newRow("long time morning") << morning << "H:mm:ss"
                                           << "9:05:07";
        QTest::newRow("long time evening") << evening << "H:mm:ss"
                                           << "21:45:00";
        // Single letters give numbers without a leading zero. Case matters: M is the month and m
        // the minute.
        QTest::newRow("short tokens") << morning << "yy-M-d h:m:s"
                                      << "26-3-4 9:5:7";
        QTest::newRow("padded hours") << morning << "HH hh tt"
                                      << "09 09 AM";
        // On the 12 hour clock noon is 12 and not 0, and a single t gives only the first letter of
        // the AM/PM mark.
        QTest::newRow("12 hour noon") << QDateTime(QDate(2026, 1, 1), QTime(12, 0)) << "h t"
                                      << "12 P";
        // Text in single quotes is copied without the quotes, while the M between the two quoted
        // parts still gives the month.
        QTest::newRow("quoted literal") << morning << "yyyy'年'M'月'"
                                        << "2026年3月";
    }
    void pictures() {
        QFETCH(QDateTime, when);
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        // The picture goes in and the result comes out as CP932 bytes, so both are converted here.
        QCOMPARE(text::toUnicode(formatPicture(when, text::fromUnicode(picture))), expected);
    }

    void userFormats() {
        const QDateTime t(QDate(2026, 12, 5), QTime(9, 5, 7));
        // The day 5 is padded in the date, while the hour 9 in the next line is not.
        QCOMPARE(QString::fromStdString(shortDate(t)), QStringLiteral("2026/12/05"));
        QCOMPARE(QString::fromStdString(longTime(t)), QStringLiteral("9:05:07"));
    }

    // The title is the file name up to its first dot, with the first letter left as it is and the
    // rest in lower case: "SOKUHO.EXE" gives "Sokuho", but "sokuho" keeps its small s.
    void applicationTitle_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/sokuho"
                               << "sokuho";
        QTest::newRow("upper with extension") << "C:/Apps/SOKUHO.EXE"
                                              << "Sokuho";
        QTest::newRow("first dot") << "/x/My.Tool.exe"
                                   << "My";
        QTest::newRow("mixed") << "/x/WebMain"
                               << "Webmain";
    }
    void applicationTitle() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(sokuho::applicationTitle(path), title);
    }

    // In these rows a closing stop is added unless the text is empty or already ends in a stop or
    // a closing parenthesis.
    void errorBoxText_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("japanese") << QStringLiteral("C:\\a に書き込めません")
                                  << QStringLiteral("C:\\a に書き込めません.");
        QTest::newRow("already a stop") << "done."
                                        << "done.";
        QTest::newRow("ends with paren") << "x (y)"
                                         << "x (y)";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("quoted") << "'' is not a valid integer value"
                                << "'' is not a valid integer value.";
    }
    void errorBoxText() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(sokuho::errorBoxText(input), expected);
    }

    // Three kinds of throw are caught: the program's own Error, a standard exception, and a value
    // that is no exception and so has no text to show. The last call shows that a handler that
    // does not throw runs through and adds no error.
    void guardTurnsExceptionsIntoTheErrorBox() {
        test::FakeDialogs dialogs;
        bool after = false;
        guarded(dialogs, [] { throw Error(QStringLiteral("壊れました")); });
        guarded(dialogs, [] { throw std::runtime_error("plain"); });
        guarded(dialogs, [] { throw 42; });
        guarded(dialogs, [&] { after = true; });
        QVERIFY(after);
        QCOMPARE(dialogs.errors,
                 QStringList({QStringLiteral("壊れました."), QStringLiteral("plain."),
                              QStringLiteral("Unknown error.")}));
    }

    void fileStampTellsAChange() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("大回転.txt"));
        // A missing file and an empty path both give no stamp instead of a stamp of size 0.
        QVERIFY(!fileStamp(path));
        QVERIFY(!fileStamp(QString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("a\r\n"), 3);
        // QFile buffers what is written; without the flush the stamp could still see an empty
        // file.
        file.flush();
        const std::optional<FileStamp> first = fileStamp(path);
        QVERIFY(first);
        QCOMPARE(first->size, 3);
        // Two stamps of an untouched file must be equal, or callers would see changes that never
        // happened.
        QCOMPARE(fileStamp(path), first);
        QCOMPARE(file.write("b"), 1);
        file.flush();
        const std::optional<FileStamp> grown = fileStamp(path);
        // Writing to the same file changes its size from 3 to 4 but neither its id nor its volume.
        QVERIFY(grown && grown->size == 4 && grown->fileId == first->fileId &&
                grown->volume == first->volume);
        // Equal times are allowed because both writes can fall within one step of the file
        // system's clock.
        QVERIFY(grown->changedNs >= first->changedNs);
        file.close();
        // Another file put under the name, of the same size, is another file.
        QSaveFile replacement(path);
        // QSaveFile writes to a temporary file and commit() renames it over the path. Both files
        // exist until then, so they cannot share an id.
        QVERIFY(replacement.open(QIODevice::WriteOnly));
        QCOMPARE(replacement.write("c\r\nd"), 4);
        QVERIFY(replacement.commit());
        const std::optional<FileStamp> replaced = fileStamp(path);
        QVERIFY(replaced && replaced->size == 4);
        // The size is 4 before and after, so here the id is what tells the two files apart.
        QVERIFY(replaced->fileId != grown->fileId);
        // A temporary folder lies on this machine; nothing at all does not.
        QVERIFY(onLocalFileSystem(path));
        QVERIFY(!onLocalFileSystem(dir.filePath(QStringLiteral("none/x.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestPlatformMisc)
#include "tst_platform_misc.moc"
