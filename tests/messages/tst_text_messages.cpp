#include <QtTest>
#include <optional>
#include <string>

#include "messages/text_messages.h"
#include "platform/cp932_text.h"
#include "platform/handler_guard.h"
#include "support/fakes.h"
#include "support/message_folder_test.h"

using namespace sokuho;
using test::FakeServices;

namespace {

const std::string kBase = "http://127.0.0.1/zefa/";
const QDateTime kStart(QDate(2026, 12, 15), QTime(9, 5, 7, 123));

struct FakeUrlFields final : TextMessageView {
    std::string directUrl = "direct before";
    std::string url = "url before";
    void setDirectUrlField(const std::string& u) override { directUrl = u; }
    void setReportUrlField(const std::string& u) override { url = u; }
};

QByteArray expectedBody(const QByteArray& boundary, const QByteArray& file) {
    return "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n" +
           "Content-Type: FILE\r\n" + "\r\n" + file + "\r\n" + "--" + boundary + "--\r\n";
}

QByteArray cp932(const QString& s) {
    return QByteArray::fromStdString(text::fromUnicode(s));
}

}  // namespace

class TestTextMessages : public test::MessageFolderTest {
    Q_OBJECT

private slots:
    // Only bytes 0x00-0x20 are trimmed; the field's text is taken as it is now.
    void freeText_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("japanese") << QStringLiteral("第1レース スタート遅延")
                                  << cp932(QStringLiteral("第1レース スタート遅延\r\n"));
        QTest::newRow("ascii blanks and tabs around")
            << QStringLiteral(" \t準備中 \t ") << cp932(QStringLiteral("準備中\r\n"));
        QTest::newRow("full-width blanks kept") << QStringLiteral("\u3000準備中\u3000")
                                                << cp932(QStringLiteral("\u3000準備中\u3000\r\n"));
        QTest::newRow("all blank") << QStringLiteral("   \t ") << QByteArray("\r\n");
        QTest::newRow("cancel button sends the empty text") << QString() << QByteArray("\r\n");
    }
    void freeText() {
        QFETCH(QString, field);
        QFETCH(QByteArray, file);
        FakeServices fakes;
        fakes.clock.set(kStart);
        auto services = fakes.services();
        FakeUrlFields view;

        sendFreeText(text::fromUnicode(field), view, kBase, services);

        QCOMPARE(messageFile(), file);  // stays on disk
        QCOMPARE(fakes.poster.posts.size(), size_t(1));
        const auto& post = fakes.poster.posts[0];
        // Built after the 1000 ms pause.
        QCOMPARE(QByteArray::fromStdString(post.boundary), QByteArray("--------121526090508123"));
        QCOMPARE(QByteArray::fromStdString(post.body),
                 expectedBody("--------121526090508123", file));
        QCOMPARE(post.url, kBase + "KivratTextMSG.php?send=9:05:08");
        QCOMPARE(view.directUrl, kBase + "KivratTextMSG.php?send=9:05:08");
        QCOMPARE(view.url, std::string("url before"));
        QCOMPARE(fakes.waiter.waits, (std::vector<int>{1000, 300, -1}));
        QCOMPARE(fakes.clock.reads, 3);  // boundary, post stamp, shown stamp
        QVERIFY(fakes.dialogs.messages.isEmpty());
    }

    // The fixed texts go as they are: no trimming, the inner ASCII space kept.
    void fixedText_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("start number with inner space")
            << QStringLiteral("スタートNo.１ 準備完了")
            << cp932(QStringLiteral("スタートNo.１ 準備完了\r\n"));
        QTest::newRow("forerunner")
            << QStringLiteral("前走１番準備完了") << cp932(QStringLiteral("前走１番準備完了\r\n"));
        QTest::newRow("cancel item sends the empty text")
            << QStringLiteral("取消") << QByteArray("\r\n");
        QTest::newRow("blanks around are not trimmed")
            << QStringLiteral(" レース実行中 ") << cp932(QStringLiteral(" レース実行中 \r\n"));
    }
    void fixedText() {
        QFETCH(QString, item);
        QFETCH(QByteArray, file);
        FakeServices fakes;
        fakes.clock.set(kStart);
        auto services = fakes.services();
        FakeUrlFields view;

        sendFixedText(text::fromUnicode(item), view, kBase, services);

        QCOMPARE(messageFile(), file);
        QCOMPARE(fakes.poster.posts.size(), size_t(1));
        const auto& post = fakes.poster.posts[0];
        QCOMPARE(QByteArray::fromStdString(post.boundary), QByteArray("--------121526090507123"));
        QCOMPARE(QByteArray::fromStdString(post.body),
                 expectedBody("--------121526090507123", file));
        QCOMPARE(post.url, kBase + "KivratTextMSG.php?send=9:05:07");
        QCOMPARE(view.url, kBase + "KivratTextMSG.php?send=9:05:07");
        QCOMPARE(view.directUrl, std::string("direct before"));
        QCOMPARE(fakes.waiter.waits, (std::vector<int>{300, -1}));
        QCOMPARE(fakes.clock.reads, 3);  // boundary, shown stamp, post stamp
    }

    // A failed post: what waited meanwhile is let in (a close among it would end the send
    // quietly), the message, then the send ends as usual. The free text leaves the direct field
    // alone; the fixed text has shown its URL already.
    void postFailure() {
        FakeServices fakes;
        auto services = fakes.services();
        FakeUrlFields view;
        fakes.poster.failNext = 2;
        sendFreeText("a", view, kBase, services);
        sendFixedText(std::string("b"), view, kBase, services);
        QCOMPARE(fakes.dialogs.messages, QStringList(2, QStringLiteral("送信に失敗しました。")));
        QVERIFY(fakes.poster.posts.empty());
        QCOMPARE(view.directUrl, std::string("direct before"));
        QVERIFY(QByteArray::fromStdString(view.url).startsWith(
            "http://127.0.0.1/zefa/KivratTextMSG.php?send="));
        QCOMPARE(fakes.waiter.waits, (std::vector<int>{1000, -1, 300, -1, -1, 300, -1}));
        QVERIFY(fakes.dialogs.errors.isEmpty());
    }

    // No fixed text chosen: the file is emptied and let go, nothing posted, the error box shows.
    void noFixedTextChosen() {
        FakeServices fakes;
        auto services = fakes.services();
        FakeUrlFields view;
        sendFreeText("old message", view, kBase, services);
        fakes.poster.posts.clear();
        fakes.waiter.waits.clear();

        guarded(fakes.dialogs, [&] { sendFixedText(std::nullopt, view, kBase, services); });

        QCOMPARE(fakes.dialogs.errors.size(), 1);
        QCOMPARE(messageFile(), QByteArray());
        QVERIFY(fakes.poster.posts.empty());
        QVERIFY(fakes.waiter.waits.empty());
        QCOMPARE(view.url, std::string("url before"));
        // Not left held: the next send goes out.
        sendFixedText(std::string("x"), view, kBase, services);
        QCOMPARE(fakes.poster.posts.size(), size_t(1));
    }

    void fileCannotBeCreated() {
        QVERIFY(QDir().mkdir(QStringLiteral("upfaileMG.txt")));
        FakeServices fakes;
        auto services = fakes.services();
        FakeUrlFields view;
        guarded(fakes.dialogs, [&] { sendFreeText("a", view, kBase, services); });
        guarded(fakes.dialogs, [&] { sendFixedText(std::string("b"), view, kBase, services); });
        QCOMPARE(fakes.dialogs.errors.size(), 2);
        QVERIFY(fakes.dialogs.messages.isEmpty());
        QVERIFY(fakes.poster.posts.empty());
        QVERIFY(fakes.waiter.waits.empty());
    }

    // A send started while the first one lets the window handle its events finds the file held
    // by the first body: it fails with the error box, the first message stays as it was, and the
    // hold ends with the first send.
    void messageUrlTakesTheBaseAsItIs() {
        // Nothing adds a missing "/": a base without it glues the script name on.
        QCOMPARE(textMessageUrl("http://127.0.0.1/zefa", "9:05:07"),
                 std::string("http://127.0.0.1/zefaKivratTextMSG.php?send=9:05:07"));
    }

    void secondSendFromThePump_data() {
        QTest::addColumn<bool>("secondIsFixed");
        QTest::newRow("free text during free text") << false;
        QTest::newRow("fixed text during free text") << true;
    }
    void secondSendFromThePump() {
        QFETCH(bool, secondIsFixed);
        FakeServices fakes;
        auto services = fakes.services();
        FakeUrlFields view;
        int pumps = 0;
        fakes.waiter.onPump = [&] {
            if (pumps++ > 0) return;
            guarded(fakes.dialogs, [&] {
                if (secondIsFixed)
                    sendFixedText(std::string("second"), view, kBase, services);
                else
                    sendFreeText("second", view, kBase, services);
            });
            QCOMPARE(messageFile(), QByteArray("first\r\n"));
        };

        sendFreeText("first", view, kBase, services);

        QCOMPARE(fakes.dialogs.errors.size(), 1);
        QCOMPARE(fakes.poster.posts.size(), size_t(1));
        QVERIFY(
            QByteArray::fromStdString(fakes.poster.posts[0].body).contains("\r\n\r\nfirst\r\n"));
        QCOMPARE(view.url, std::string("url before"));

        sendFreeText("third", view, kBase, services);
        QCOMPARE(fakes.poster.posts.size(), size_t(2));
        QCOMPARE(messageFile(), QByteArray("third\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestTextMessages)
#include "tst_text_messages.moc"
