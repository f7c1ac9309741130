// A close given while a send is under way reaches the window at the first pump after the send
// has failed (the window system hands it over as input, which a send's wait leaves queued). Every
// send then ends quietly: a box shown there would be modal, swallow the close and keep the
// program running. Driven in the main window on fakes, where the waiter's pump plays the close.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTest>

#include "app/main_window.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/radio_group.h"
#include "support/fakes.h"
#include "support/window_rig.h"

namespace {

struct Rig : sokuho::test::WindowRig<sokuho::test::FakeServices> {
    void openPage(const char* menuItem) {
        get<QAction>(QString::fromLatin1(menuItem))->trigger();
        QCoreApplication::processEvents();  // the page control's queued focus repair
    }
    void click(const char* button) { QTest::mouseClick(get(button), Qt::LeftButton); }

    void fillStatusPage() {
        openPage("N4");
        get<EditField>("Edit7")->setText(QStringLiteral("AL2026121501"));
        get<RadioGroup>("RGrun2")->setItemIndex(0);
        get<TintEdit>("intEdnext")->setText(QStringLiteral("7"));
    }

    // The operator's send along `path`, against a server that refuses it; the close comes at the
    // first pump, or where the path says.
    bool sendAlong(const QString& path) {
        int pumps = 0;
        waiter.onPump = [this, pumps]() mutable {
            if (pumps++ == 0) window->close();
        };
        navigator.failNext = 1;
        poster.failNext = 1;
        if (path == QLatin1String("manual report during the follow")) {
            // Between two lines of the follow the operator sends a report, which fails; the
            // close comes while it was under way. The follow ends with it.
            fillStatusPage();
            navigator.failNext = 0;
            waiter.onPump = [this, pumps]() mutable {
                ++pumps;
                if (pumps == 1) {
                    navigator.failNext = 1;
                    click("CtBstart");
                } else if (pumps == 2) {
                    window->close();
                }
            };
        }
        if (path.startsWith(QLatin1String("follower line")) ||
            path == QLatin1String("manual report during the follow")) {
            const QString log = writeLog(
                "http://127.0.0.1/zefa/pravelon.php?tcode=AL2026121501&zek=001&run=1\r\n"
                "http://127.0.0.1/zefa/pravelon.php?tcode=AL2026121501&zek=002&run=1\r\n");
            return follow(log) && elapse();
        }
        if (path == QLatin1String("manual report") || path == QLatin1String("race designation")) {
            fillStatusPage();
            click(path == QLatin1String("manual report") ? "CtBstart" : "CuteButton3");
            return true;
        }
        if (path == QLatin1String("direct send")) {
            auto* direct = get<EditField>("Edit5");
            direct->setText(QStringLiteral("http://127.0.0.1/zefa/pravelon.php?tcode=A"));
            sokuho::giveFocus(direct);
            QTest::keyClick(direct, Qt::Key_Return);
            return true;
        }
        if (path == QLatin1String("free text")) {
            openPage("N5");
            get<EditField>("Edm1")->setText(QStringLiteral("スタート遅延"));
            click("CtBm1");
            return true;
        }
        if (path == QLatin1String("fixed text")) {
            openPage("N6");
            get<RadioGroup>("RGtxt")->setItemIndex(4);
            click("CuteButton2");
            return true;
        }
        return false;
    }
};

}  // namespace

class TestWindowClose : public QObject {
    Q_OBJECT

private slots:
    void closeDuringAFailingSend_data();
    void closeDuringAFailingSend();
};

void TestWindowClose::closeDuringAFailingSend_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("settingsWritable");  // else the close is turned down

    for (const char* path : {"follower line", "manual report", "race designation", "direct send",
                             "free text", "fixed text", "manual report during the follow"})
        QTest::newRow(path) << QString::fromLatin1(path) << true;
    // A close turned down (the settings cannot be stored) leaves the window running, and the
    // send's failure is told as ever.
    QTest::newRow("manual report, close turned down") << QStringLiteral("manual report") << false;
}

void TestWindowClose::closeDuringAFailingSend() {
    QFETCH(QString, path);
    QFETCH(bool, settingsWritable);
    Rig rig;
    if (settingsWritable) rig.prefix.makeFolder("C:\\ZEFA Apli\\Alpine");
    QVERIFY(rig.start());

    QVERIFY(rig.sendAlong(path));

    if (!settingsWritable) {
        QVERIFY(rig.window->isVisible());
        QVERIFY(!rig.dialogs.messages.isEmpty() || !rig.dialogs.questions.isEmpty());
        QTRY_COMPARE(rig.dialogs.errors.size(), 1);  // the close's own error, after it
        return;
    }
    QVERIFY2(rig.dialogs.messages.isEmpty(), qPrintable(rig.dialogs.messages.join(' ')));
    QVERIFY2(rig.dialogs.questions.isEmpty(), qPrintable(rig.dialogs.questions.join(' ')));
    QVERIFY2(rig.dialogs.errors.isEmpty(), qPrintable(rig.dialogs.errors.join(' ')));
    // A text message's close is carried out once the send has ended.
    QTRY_VERIFY(!rig.window->isVisible());
    QVERIFY(QFile::exists(rig.prefix.local(Rig::kSettingsPath)));
    QVERIFY(!rig.timer()->isActive());
}

QTEST_MAIN(TestWindowClose)
#include "tst_window_close.moc"
