// Choosing the web log file: the guard, the folders the dialog opens in, the stop and reset,
// and what the chosen file's first line fills in.

#include <QDir>
#include <QtTest>

#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/recording_follower_view.h"
#include "support/temp_wine_prefix.h"
#include "upload/log_file_selection.h"
#include "upload/log_follower.h"

using namespace sokuho;
using sokuho::test::RecordingFollowerView;

namespace {

// The member order matters: follower is built from view and fakes, so both must be declared above
// it, and it is destroyed before them. Each test, and each data row, makes its own Rig and so
// starts with empty recordings.
struct Rig {
    test::TempWinePrefix prefix;
    test::FakeServices fakes;  // today is 2026/12/15
    RecordingFollowerView view;
    LogFollower follower{view, fakes.services()};

    void choose() { chooseLogFile(view, follower, fakes.services()); }
    // A follower that is running on some file, its cursor further on.
    void running() {
        // Three lines, of which one tick sends two: c is the last line and stays back, so the
        // cursor ends at 2 and the navigator holds two URLs. Other tests count on both numbers.
        prefix.writeFile("C:\\old.txt", "a\r\nb\r\nc\r\n");
        follower.followFile(prefix.local("C:\\old.txt"));
        follower.startStop();
        follower.tick();
        // A failing QCOMPARE returns from this helper only; the calling test is marked failed but
        // still runs on.
        QCOMPARE(follower.nextLine(), 2);
    }
};

}  // namespace

class TestLogFileSelection : public QObject {
    Q_OBJECT
private slots:
    void noCategory();
    void initialFolder_data();
    void initialFolder();
    void cancelStopsTheFollower();
    void chosenFile_data();
    void chosenFile();
    void sameFileAgainStartsOver();
};

// With no category chosen, the guard must leave a running follower alone: a message appears, no
// dialog opens, and the timer stays armed under the sending caption.
void TestLogFileSelection::noCategory() {
    Rig rig;
    rig.running();
    rig.view.category = -1;
    // Starting the follower may have called the view already; clearing here makes the later check
    // cover choose() alone.
    rig.view.calls.clear();
    const std::string edit1 = rig.view.edit1;

    rig.choose();

    QCOMPARE(rig.fakes.dialogs.messages, QStringList{QStringLiteral("種目を指定してください。")});
    QVERIFY(rig.view.calls.empty());
    QVERIFY(rig.fakes.dialogs.openFolders.isEmpty());
    QCOMPARE(rig.view.edit1, edit1);
    QVERIFY(rig.view.armed);
    QCOMPARE(rig.view.caption, captionSending());
}

void TestLogFileSelection::initialFolder_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("dayFolderExists");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("AL, day folder")
        << 0 << true << QByteArray("C:\\ZEFA Apli\\Alpine\\Weblog\\20261215");
    QTest::newRow("CC, day folder")
        << 1 << true << QByteArray("C:\\ZEFA Apli\\Cross\\Weblog\\20261215");
    QTest::newRow("AL, no day folder") << 0 << false << QByteArray("C:\\ZEFA Apli\\Alpine\\Weblog");
    QTest::newRow("CC, no day folder") << 1 << false << QByteArray("C:\\ZEFA Apli\\Cross\\Weblog");
}

// No file answer is queued, so the dialog is cancelled; the test only looks at the folder it was
// opened in.
void TestLogFileSelection::initialFolder() {
    QFETCH(int, category);
    QFETCH(bool, dayFolderExists);
    QFETCH(QByteArray, folder);
    Rig rig;
    rig.view.category = category;
    // The other category's day folder exists either way: it must not be picked.
    rig.prefix.makeFolder(category == 0 ? "C:\\ZEFA Apli\\Cross\\Weblog\\20261215"
                                        : "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215");
    // In the rows with a day folder, the expected folder is that day folder, so creating it is
    // what makes it eligible.
    if (dayFolderExists) rig.prefix.makeFolder(folder.toStdString());

    rig.choose();

    QCOMPARE(rig.fakes.dialogs.openFolders, QStringList{rig.prefix.local(folder.toStdString())});
    // Both sides of the comparison above go through prefix.local(), so a trailing slash coming
    // from there would go unnoticed without this check.
    QVERIFY(!rig.fakes.dialogs.openFolders.front().endsWith(QLatin1Char('/')));
}

void TestLogFileSelection::cancelStopsTheFollower() {
    Rig rig;
    rig.running();
    // Colour and font are set away from their resting values, so that the checks below prove a
    // reset and not just an untouched default.
    rig.view.face = ButtonFace::Yellow;
    rig.view.fontBlack = false;

    rig.choose();  // no answer queued: the dialog is cancelled

    QCOMPARE(rig.view.edit1, std::string());
    QCOMPARE(rig.view.caption, std::string());
    QVERIFY(!rig.view.armed);
    QCOMPARE(rig.view.face, ButtonFace::BtnFace);
    QVERIFY(rig.view.fontBlack);
    QCOMPARE(rig.follower.nextLine(), 2);  // kept; the file is forgotten anyway

    // The follower stays stopped: a later tick reads nothing.
    rig.follower.startStop();
    rig.follower.tick();
    // Still the two URLs sent by running(): c was not sent, nor were a and b again.
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(2));
}

void TestLogFileSelection::chosenFile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("raceCode");
    QTest::addColumn<QByteArray>("directUrl");

    // Must match the text chosenFile() puts into the fields beforehand; there it also selects the
    // expected repaint count.
    const QByteArray unchanged = "(unchanged)";
    QTest::newRow("report line")
        << true
        << QByteArray(
               "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek=001&"
               "status=NEXTSTN&run=1\r\nsecond\r\n")
        << QByteArray("AL2026121501")
        << QByteArray("http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek&tdummy=");
    QTest::newRow("LF breaks") << true << QByteArray("x?tcode=CC2026121503&zek=1\nsecond\n")
                               << QByteArray("CC2026121503")
                               << QByteArray("x?tcode=CC2026121503&zek&tdummy=");
    QTest::newRow("CR breaks") << true << QByteArray("x?tcode=CC2026121503&zek=1\rsecond\r")
                               << QByteArray("CC2026121503")
                               << QByteArray("x?tcode=CC2026121503&zek&tdummy=");
    // The race code takes up to 12 characters after "tcode=" but stops at the line's end: here 4,
    // with no line break carried into either field.
    QTest::newRow("first line shorter than the prefix")
        << true << QByteArray("x?tcode=AL20\r\n") << QByteArray("AL20")
        << QByteArray("x?tcode=AL20&tdummy=");
    QTest::newRow("no tcode") << true
                              << QByteArray("http://127.0.0.1:8080/zefa/settaikai.php?run=1")
                              << QByteArray("//127.0.0.1:")
                              << QByteArray("http://127.0.0.1:8080&tdummy=");
    // The fields are filled from a sole line too, although the follower would hold such a line
    // back from sending.
    QTest::newRow("only one line, no break")
        << true << QByteArray("x?tcode=AL2026121501") << QByteArray("AL2026121501")
        << QByteArray("x?tcode=AL2026121501&tdummy=");
    QTest::newRow("empty file") << true << QByteArray() << unchanged << unchanged;
    // The dialog still returns the path, so the selection itself goes through: path shown, cursor
    // at 0, follower stopped. Only the fields taken from the first line keep their text.
    QTest::newRow("file gone before it is read") << false << QByteArray() << unchanged << unchanged;
}

void TestLogFileSelection::chosenFile() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, raceCode);
    QFETCH(QByteArray, directUrl);
    Rig rig;
    rig.running();
    rig.view.edit4 = rig.view.edit7 = rig.view.edit5 = "(unchanged)";
    const char* path = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race.txt";
    if (exists) rig.prefix.writeFile(path, content);
    const QString local = rig.prefix.local(path);
    rig.fakes.dialogs.fileAnswers = {local};
    rig.view.repaints = 0;

    rig.choose();

    // Shown as the system writes paths: with backslashes on Windows.
    QCOMPARE(text::toUnicode(rig.view.edit1), QDir::toNativeSeparators(local));
    // Was 2 after running(). A chosen file resets the cursor, whereas a cancelled dialog keeps it.
    QCOMPARE(rig.follower.nextLine(), 0);
    QCOMPARE(rig.view.caption, captionStartSending());
    QCOMPARE(rig.view.face, ButtonFace::BtnFace);
    QVERIFY(rig.view.fontBlack);
    QVERIFY(!rig.view.armed);
    QCOMPARE(QByteArray::fromStdString(rig.view.edit4), raceCode);
    QCOMPARE(rig.view.edit7, rig.view.edit4);
    QCOMPARE(QByteArray::fromStdString(rig.view.edit5), directUrl);
    // One repaint covers all three fields; when nothing could be read from the file there is none.
    QCOMPARE(rig.view.repaints, raceCode == "(unchanged)" ? 0 : 1);
}

void TestLogFileSelection::sameFileAgainStartsOver() {
    Rig rig;
    rig.running();
    rig.fakes.dialogs.fileAnswers = {rig.prefix.local("C:\\old.txt")};
    rig.choose();
    // Choosing a file stops the follower, so it has to be started again before a tick sends.
    rig.follower.startStop();
    rig.follower.tick();
    // Two URLs from running() and two from this tick. Index 2 is the first of the second round,
    // and it is line a again, not c.
    QCOMPARE(rig.fakes.navigator.urls.size(), size_t(4));
    QCOMPARE(rig.fakes.navigator.urls[2].substr(0, 2), std::string("a&"));
    QCOMPARE(rig.follower.nextLine(), 2);
}

QTEST_GUILESS_MAIN(TestLogFileSelection)
#include "tst_log_file_selection.moc"
