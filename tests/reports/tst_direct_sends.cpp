/*
 * Checks the sends that carry no bib: designating a race, sending the URL field again unchanged,
 * and sending it with a time parameter added. Each test builds its own FakeServices, hands the
 * services made from it to the function under test, and then reads back what the fake navigator,
 * dialogs and page recorded. The fake clock stands at 9:05:07 at the start, which is where the
 * newly added stamps in the expected URLs come from.
 */
#include <QtTest>
#include <string>

#include "platform/handler_guard.h"
#include "reports/direct_sends.h"
#include "support/fake_report_view.h"
#include "support/fakes.h"

using namespace sokuho;
using test::FakeServices;
using test::FakeStatusPage;

namespace {

const std::string kBase = "http://127.0.0.1/zefa/";

}  // namespace

class TestDirectSends : public QObject {
    Q_OBJECT
private slots:
    void raceDesignation_data() {
        QTest::addColumn<int>("run");
        QTest::addColumn<QByteArray>("race");
        QTest::addColumn<QByteArray>("query");
        QTest::newRow("second run") << 1 << QByteArray("AL2026121501")
                                    << QByteArray("tcode=AL2026121501&run=2&send=9:05:07");
        // Index -1 turns into run=0 and the URL still goes out, without a message or a focus move.
        QTest::newRow("no run selected, no guard")
            << -1 << QByteArray("AL2026121501")
            << QByteArray("tcode=AL2026121501&run=0&send=9:05:07");
        QTest::newRow("empty race code")
            << 0 << QByteArray() << QByteArray("tcode=&run=1&send=9:05:07");
    }
    void raceDesignation() {
        QFETCH(int, run);
        QFETCH(QByteArray, race);
        QFETCH(QByteArray, query);
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        page.run = run;
        page.race = race.toStdString();
        designateRace(page, kBase, services);
        const std::string url = kBase + "settaikai.php?" + query.toStdString();
        QCOMPARE(page.urlField, url);
        QCOMPARE(fakes.navigator.urls, std::vector<std::string>{url});
        QVERIFY(fakes.dialogs.messages.isEmpty());
        QVERIFY(page.focusMoves.isEmpty());
    }

    void raceDesignationFailure() {
        FakeServices fakes;
        auto services = fakes.services();
        // One failure is queued. The navigator records a URL even when its send fails, so the
        // single entry below shows one attempt without a retry, and that the URL field keeps the
        // URL that failed.
        fakes.navigator.failNext = 1;
        FakeStatusPage page;
        designateRace(page, kBase, services);
        QCOMPARE(fakes.dialogs.messages, QStringList{QStringLiteral("送信に失敗しました。")});
        QCOMPARE(fakes.navigator.urls, std::vector<std::string>{page.urlField});
        QVERIFY(fakes.dialogs.errors.isEmpty());
    }

    // What the URL field holds after a designation goes out again, old stamp and all, once
    // for every key.
    void resendAfterDesignation() {
        FakeServices fakes;
        auto services = fakes.services();
        FakeStatusPage page;
        designateRace(page, kBase, services);
        // A minute later a fresh stamp would read 9:06:07 and the comparison would fail. The four
        // equal entries are the designation and the three key presses.
        fakes.clock.advance(60'000);
        for (int key = 0; key < 3; ++key) resend(page.urlField, services);
        QCOMPARE(fakes.navigator.urls, std::vector<std::string>(4, page.urlField));
    }

    void directSend_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QByteArray>("url");
        // The field already ends in an empty tdummy. It stays as it is and a second one with the
        // time is put behind it, so the field is only ever appended to here.
        QTest::newRow("as the file choice filled it")
            << QByteArray("http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek&tdummy=")
            << QByteArray(
                   "http://127.0.0.1:8080/zefa/pravelon.php?tcode=AL2026121501&zek&tdummy="
                   "&tdummy=9:05:07");
        QTest::newRow("after a free text")
            << QByteArray("http://127.0.0.1/zefa/KivratTextMSG.php?send=9:04:59")
            << QByteArray("http://127.0.0.1/zefa/KivratTextMSG.php?send=9:04:59&tdummy=9:05:07");
        QTest::newRow("empty field") << QByteArray() << QByteArray("&tdummy=9:05:07");
    }
    void directSend() {
        QFETCH(QByteArray, field);
        QFETCH(QByteArray, url);
        FakeServices fakes;
        auto services = fakes.services();
        // The namespace is needed: inside the class the plain name finds this test slot, not the
        // function under test.
        sokuho::directSend(field.toStdString(), services);
        QCOMPARE(fakes.navigator.urls, std::vector<std::string>{url.toStdString()});
    }

    // The key handlers leave a failed send to the general error display.
    void keyHandlerFailuresReachTheErrorBox() {
        FakeServices fakes;
        auto services = fakes.services();
        // One failure for each of the two guarded calls. Unlike designateRace, neither function
        // shows a message of its own, so both exceptions reach guarded, which puts their text in
        // the error list.
        fakes.navigator.failNext = 2;
        guarded(fakes.dialogs, [&] { sokuho::directSend("http://127.0.0.1/x", services); });
        guarded(fakes.dialogs, [&] { resend("", services); });
        QCOMPARE(fakes.dialogs.errors, QStringList(2, QStringLiteral("connection refused.")));
        QVERIFY(fakes.dialogs.messages.isEmpty());
        QCOMPARE(fakes.navigator.urls.back(), std::string());  // the empty field is sent as is
    }
};

// The test needs no GUI application because the page and dialogs are fakes. The moc include after
// it is required since the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDirectSends)
#include "tst_direct_sends.moc"
