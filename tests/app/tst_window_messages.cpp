// The free and fixed text messages, driven in the main window with clicks, against fake
// services. The message file lies in the current folder, so every test runs in a folder of its
// own.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/window_rig.h"

namespace {

const QString kSendFailed = QStringLiteral("送信に失敗しました。");
const std::string kBase = "http://127.0.0.1/zefa/";  // the base URL with no settings file

std::string cp932(const QString& text) {
    return sokuho::text::fromUnicode(text);
}

// One run of the program on fakes, in a current folder of its own.
struct Rig : sokuho::test::WindowRig<sokuho::test::FakeServices> {
    void openPage(const char* menuItem) {
        get<QAction>(QString::fromLatin1(menuItem))->trigger();
        QCoreApplication::processEvents();  // the page control's queued focus repair
    }
    void click(const QString& button) { QTest::mouseClick(get(button), Qt::LeftButton); }

    static QByteArray messageFile() {
        QFile file(QString::fromLatin1("upfaileMG.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

// The multipart body that carries a message file holding `line` and CR LF.
std::string bodyFor(const std::string& boundary, const std::string& line) {
    return "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n" +
           "Content-Type: FILE\r\n\r\n" + line + "\r\n\r\n--" + boundary + "--\r\n";
}

}  // namespace

class TestWindowMessages : public QObject {
    Q_OBJECT

private slots:
    void freeTextIsTheFieldsCurrentText_data();
    void freeTextIsTheFieldsCurrentText();
    void freeTextBlanks_data();
    void freeTextBlanks();
    void directUrlFieldAfterFreeText();
    void fixedText_data();
    void fixedText();
    void noFixedTextChosen();
    void failedPost_data();
    void failedPost();
    void inputWhileAMessageIsSent_data();
    void inputWhileAMessageIsSent();
};

void TestWindowMessages::freeTextIsTheFieldsCurrentText_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("field");  // 1..8; 0 for the cancel button
    for (int i = 1; i <= 8; ++i) QTest::addRow("CtBm%d", i) << QStringLiteral("CtBm%1").arg(i) << i;
    QTest::newRow("cancel") << "CtBmb" << 0;
}

// What the operator sees in the field is sent, even when it has not been stored yet.
void TestWindowMessages::freeTextIsTheFieldsCurrentText() {
    QFETCH(QString, button);
    QFETCH(int, field);
    Rig rig;
    QByteArray ini = "[Message]\r\n";
    for (int i = 1; i <= 8; ++i) ini += QByteArray("Mess") + QByteArray::number(i) + "=stored\r\n";
    rig.storeSettings(ini);
    QVERIFY(rig.start());
    rig.openPage("N5");
    // Out of the fields first: the texts below are typed but no field is left before the click.
    sokuho::giveFocus(rig.get(button));
    for (int i = 1; i <= 8; ++i)
        rig.get<EditField>(QStringLiteral("Edm%1").arg(i))
            ->setText(QStringLiteral("今の文 %1").arg(i));

    rig.click(button);

    const std::string line = field ? cp932(QStringLiteral("今の文 %1").arg(field)) : std::string();
    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
    const auto& post = rig.poster.posts.front();
    QCOMPARE(post.body, bodyFor(post.boundary, line));
    QCOMPARE(rig.messageFile(), QByteArray::fromStdString(line + "\r\n"));
    // Sending is not leaving: the stored texts stay as they were.
    for (int i = 0; i < 8; ++i) QCOMPARE(rig.window->storedFreeText(i), std::string("stored"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestWindowMessages::freeTextBlanks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("posted");
    QTest::newRow("ASCII blanks and tabs") << " \tabc def\t "
                                           << "abc def";
    QTest::newRow("full-width blanks") << "　前走　"
                                       << "　前走　";
    QTest::newRow("both") << " 　前走１番　\t"
                          << "　前走１番　";
    QTest::newRow("only blanks") << " \t "
                                 << "";
}

// ASCII blanks and control characters go at both ends; a full-width blank is text.
void TestWindowMessages::freeTextBlanks() {
    QFETCH(QString, text);
    QFETCH(QString, posted);
    Rig rig;
    QVERIFY(rig.start());
    rig.openPage("N5");
    auto* field = rig.get<EditField>(QStringLiteral("Edm2"));
    field->setText(text);

    rig.click(QStringLiteral("CtBm2"));

    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
    const auto& post = rig.poster.posts.front();
    QCOMPARE(post.body, bodyFor(post.boundary, cp932(posted)));
    QCOMPARE(field->text(), text);
}

// After a posted free text the direct URL field holds the message URL, and Enter there sends it
// as a GET with a fresh stamp.
void TestWindowMessages::directUrlFieldAfterFreeText() {
    Rig rig;
    QVERIFY(rig.start());
    rig.openPage("N5");
    rig.get<EditField>(QStringLiteral("Edm1"))->setText(QStringLiteral("レース実行中"));

    rig.click(QStringLiteral("CtBm1"));

    // The clock has run on through the 1000 ms pause before the post.
    const std::string url = kBase + "KivratTextMSG.php?send=9:05:08";
    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
    QCOMPARE(rig.poster.posts.front().url, url);
    auto* direct = rig.get<EditField>(QStringLiteral("Edit5"));
    QCOMPARE(direct->text(), QString::fromStdString(url));
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit6"))->text(), QStringLiteral("Edit6"));

    rig.clock.advance(2000);
    QTest::keyClick(direct, Qt::Key_Return);
    QCOMPARE(rig.navigator.sent, std::vector<std::string>{url + "&tdummy=9:05:10"});
}

void TestWindowMessages::fixedText_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("posted");
    QTest::newRow("first item") << 0 << "前走１番準備完了";
    QTest::newRow("inner ASCII blank kept") << 3 << "スタートNo.１ 準備完了";
    QTest::newRow("second run finished") << 6 << "２本目レース終了";
    QTest::newRow("cancel sends the empty text") << 7 << "";
}

// The chosen item's text as CP932; the URL field shows the message URL before the post.
void TestWindowMessages::fixedText() {
    QFETCH(int, item);
    QFETCH(QString, posted);
    Rig rig;
    QVERIFY(rig.start());
    rig.openPage("N6");
    QTest::mouseClick(rig.get<RadioGroup>(QStringLiteral("RGtxt"))->button(item), Qt::LeftButton);
    QCOMPARE(rig.get<RadioGroup>(QStringLiteral("RGtxt"))->itemIndex(), item);

    rig.click(QStringLiteral("CuteButton2"));

    const std::string url = kBase + "KivratTextMSG.php?send=9:05:07";
    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
    const auto& post = rig.poster.posts.front();
    QCOMPARE(post.url, url);
    QCOMPARE(post.body, bodyFor(post.boundary, cp932(posted)));
    QCOMPARE(rig.messageFile(), QByteArray::fromStdString(cp932(posted) + "\r\n"));
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit6"))->text(), QString::fromStdString(url));
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit5"))->text(), QStringLiteral("Edit5"));
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// Right after start nothing is chosen: the error box, an empty message file, nothing posted.
void TestWindowMessages::noFixedTextChosen() {
    Rig rig;
    {
        QFile old(QStringLiteral("upfaileMG.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old message\r\n");
    }
    QVERIFY(rig.start());
    rig.openPage("N6");
    QCOMPARE(rig.get<RadioGroup>(QStringLiteral("RGtxt"))->itemIndex(), -1);

    rig.click(QStringLiteral("CuteButton2"));

    QCOMPARE(rig.dialogs.errors, QStringList{QStringLiteral("定形テキストが選択されていません.")});
    QVERIFY(rig.dialogs.messages.isEmpty());
    QVERIFY(rig.poster.posts.empty());
    QCOMPARE(rig.messageFile(), QByteArray());
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit6"))->text(), QStringLiteral("Edit6"));
}

void TestWindowMessages::failedPost_data() {
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("urlFieldAfter");  // Edit6
    QTest::newRow("free text") << "N5"
                               << "CtBm4"
                               << "Edit6";
    QTest::newRow("fixed text") << "N6"
                                << "CuteButton2"
                                << "http://127.0.0.1/zefa/KivratTextMSG.php?send=9:05:07";
}

// A refused post is the send-failed message; the direct URL field keeps its text, while the
// fixed text has shown its URL before posting.
void TestWindowMessages::failedPost() {
    QFETCH(QString, menuItem);
    QFETCH(QString, button);
    QFETCH(QString, urlFieldAfter);
    Rig rig;
    QVERIFY(rig.start());
    rig.openPage(qPrintable(menuItem));
    rig.get<RadioGroup>(QStringLiteral("RGtxt"))->setItemIndex(4);
    rig.get<EditField>(QStringLiteral("Edm4"))->setText(QStringLiteral("abc"));
    rig.poster.failNext = 1;

    rig.click(button);

    QCOMPARE(rig.dialogs.messages, QStringList{kSendFailed});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(rig.poster.posts.empty());
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit5"))->text(), QStringLiteral("Edit5"));
    QCOMPARE(rig.get<EditField>(QStringLiteral("Edit6"))->text(), urlFieldAfter);
}

void TestWindowMessages::inputWhileAMessageIsSent_data() {
    QTest::addColumn<QString>("menuItem");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("secondButton");
    QTest::newRow("free text, then another") << "N5"
                                             << "CtBm1"
                                             << "CtBm2";
    QTest::newRow("fixed text, then the same") << "N6"
                                               << "CuteButton2"
                                               << "CuteButton2";
}

// The operator closes the window and presses a send button while a message waits on a slow
// server: the second send is refused aloud, and the close happens once the first has ended.
void TestWindowMessages::inputWhileAMessageIsSent() {
    QFETCH(QString, menuItem);
    QFETCH(QString, button);
    QFETCH(QString, secondButton);
    Rig rig;
    rig.prefix.makeFolder("C:\\ZEFA Apli\\Alpine");  // so the close can store the settings
    QVERIFY(rig.start());
    rig.openPage(qPrintable(menuItem));
    rig.get<RadioGroup>(QStringLiteral("RGtxt"))->setItemIndex(4);
    rig.get<EditField>(QStringLiteral("Edm1"))->setText(QStringLiteral("abc"));

    bool openDuringSend = false;
    rig.poster.onPost = [&] {
        rig.window->close();
        rig.click(secondButton);
        openDuringSend = rig.window->isVisible();
    };
    rig.click(button);

    QVERIFY(openDuringSend);
    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
    QCOMPARE(rig.dialogs.messages,
             QStringList{QStringLiteral("送信中です。送信が終わってから送り直してください。")});
    QTRY_VERIFY(!rig.window->isVisible());
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(QFile::exists(rig.prefix.local(Rig::kSettingsPath)));
    QCOMPARE(rig.poster.posts.size(), std::size_t(1));
}

QTEST_MAIN(TestWindowMessages)
#include "tst_window_messages.moc"
