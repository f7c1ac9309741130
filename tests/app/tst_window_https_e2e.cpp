// The uploader over https from end to end: the real main window with the production navigator
// and poster, and a loopback TLS server whose certificate a throwaway authority of the test
// signed. The certificate to trust is named in the settings file as an operator names it, a
// Windows path under [Link] TrustedCertificate.

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QSslSocket>
#include <QTest>
#include <memory>

#include "app/main_window.h"
#include "controls/edit_field.h"
#include "controls/memo_field.h"
#include "support/fakes.h"
#include "support/loopback_http_server.h"
#include "support/scaled_waiter.h"
#include "support/temp_tls_certificates.h"
#include "support/window_rig.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

using sokuho::test::LoopbackHttpServer;
using sokuho::test::TempTlsCertificates;

namespace {

// The one path serves twice: the test writes the authority's certificate there in its temporary
// prefix, and the settings name it in the same Windows form.
constexpr const char* kTrustedPath = "C:\\ZEFA Apli\\Alpine\\board.pem";

using HttpsServices =
    sokuho::test::ServiceSet<sokuho::SystemClock, sokuho::test::ScaledWaiter, sokuho::HttpNavigator,
                             sokuho::HttpPoster, sokuho::test::FakeDialogs>;

// The real window with real transport, where only the waiter and the dialogs are test doubles. The
// 5000 is the navigator's time limit in milliseconds.
struct Rig : sokuho::test::WindowRig<HttpsServices> {
    Rig() : WindowRig(5000) {}
    LoopbackHttpServer server;

    // Bib 1 becomes "zek=001". The address comes from the server, so start it before building
    // lines.
    QByteArray line(int bib) const {
        return server.baseUrl().toLatin1() + "zefa/pravelon.php?tcode=AL2026121501&zek=" +
               QByteArray::number(bib).rightJustified(3, '0') + "&status=START-1&run=1";
    }
    // The pane's first line is dropped, so an empty pane gives an empty list and index 0 is the
    // first entry.
    QStringList sendLog() const {
        return get<MemoField>("Memo1")->toPlainText().split(QLatin1Char('\n')).mid(1);
    }
};

}  // namespace

class TestWindowHttpsE2e : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void followsAndPostsOverHttps_data();
    void followsAndPostsOverHttps();

private:
    // Made once and shared by every row; null until initTestCase has got past its skips.
    std::unique_ptr<TempTlsCertificates> certificates_;
    // Both come from the same authority and differ in the name they certify, so a row can get the
    // name wrong without touching trust.
    TempTlsCertificates::Server board_, elsewhere_;
};

// A skip here skips the whole class, so the rows can rely on the certificates being there.
void TestWindowHttpsE2e::initTestCase() {
    sokuho::test::reachLoopbackDirectly();
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS library on this machine");
    if (!TempTlsCertificates::available()) QSKIP("openssl is not installed");
    certificates_ = std::make_unique<TempTlsCertificates>();
    QVERIFY2(certificates_->ok(), qPrintable(certificates_->error()));
    board_ = certificates_->server(QStringLiteral("board"), QStringLiteral("IP:127.0.0.1"));
    elsewhere_ = certificates_->server(QStringLiteral("elsewhere"),
                                       QStringLiteral("DNS:board.example.invalid"));
    QVERIFY2(!board_.certificateFile.isEmpty() && !elsewhere_.certificateFile.isEmpty(),
             qPrintable(certificates_->error()));
}

// Only the first row may connect. Each of the others breaks one condition and keeps the other, so
// a failure points to trust or to the name.
void TestWindowHttpsE2e::followsAndPostsOverHttps_data() {
    QTest::addColumn<bool>("trusted");        // the settings name the authority's certificate
    QTest::addColumn<bool>("forThisServer");  // the server's certificate names 127.0.0.1
    QTest::newRow("the authority trusted") << true << true;
    QTest::newRow("nothing trusted but the system's store") << false << true;
    QTest::newRow("a certificate for another name") << true << false;
}

// Runs the follow, then a text message, through one window, so that navigator and poster are both
// held to the same certificate rules.
void TestWindowHttpsE2e::followsAndPostsOverHttps() {
    QFETCH(bool, trusted);
    QFETCH(bool, forThisServer);
    const bool verifies = trusted && forThisServer;
    Rig rig;
    // Started before the settings are composed, because they contain its address.
    QVERIFY(rig.server.startTls(forThisServer ? board_.configuration : elsewhere_.configuration));
    QFile authority(certificates_->caFile());
    QVERIFY(authority.open(QIODevice::ReadOnly));
    // Written in every row, so the untrusted row differs only in the missing setting, not in a
    // missing file.
    rig.prefix.writeFile(kTrustedPath, authority.readAll());
    QByteArray ini = "[URL]\r\nTargetURL=" + rig.server.baseUrl().toLatin1() + "zefa/\r\n";
    if (trusted) ini += QByteArray("[Link]\r\nTrustedCertificate=") + kTrustedPath + "\r\n";
    rig.storeSettings(ini);
    QVERIFY(rig.start());

    // The follow: two lines have a successor.
    rig.dialogs.yesNoAnswers = {false};
    // The No scripted above answers the retry question in the failing rows; the verified row must
    // never ask. The third line has no line break and no successor, so it stays unsent.
    QVERIFY(rig.follow(rig.writeLog(rig.line(1) + "\r\n" + rig.line(2) + "\r\n" + rig.line(3))));
    QVERIFY(rig.elapse());
    if (verifies) {
        QVERIFY(rig.dialogs.questions.isEmpty());
        QCOMPARE(rig.window->nextLine(), 2);
        QCOMPARE(rig.server.requests().size(), 2);
        QCOMPARE(rig.sendLog().size(), 2);
        QVERIFY(rig.sendLog()[1].startsWith(QString::fromLatin1(rig.line(2) + "&send=")));
    } else {
        // The usual question, the reason on the send log, and not a byte to the server.
        QCOMPARE(rig.dialogs.questions,
                 QStringList{QStringLiteral("送信に失敗しました、リトライしますか？")});
        // The first line failed and was not counted, and the second was not tried: the log below
        // has one entry.
        QCOMPARE(rig.window->nextLine(), 0);
        QCOMPARE(rig.server.requests().size(), 0);
        QCOMPARE(rig.sendLog().size(), 1);
        const QString note = rig.sendLog()[0];
        // Only the fixed parts are compared; the reason between them is left open. The note ends
        // with the line as written, without a send stamp.
        QVERIFY2(note.startsWith(QStringLiteral(
                     "送信に失敗しました（secure connection to 127.0.0.1 failed: ")) &&
                     note.endsWith(QStringLiteral("）: ") + QString::fromLatin1(rig.line(1))),
                 qPrintable(note));
    }

    // A free text goes to the base URL of the settings.
    rig.get<QAction>("N5")->trigger();
    QCoreApplication::processEvents();
    rig.get<EditField>("Edm1")->setText(QStringLiteral("レース実行中"));
    QTest::mouseClick(rig.get("CtBm1"), Qt::LeftButton);
    const QList<LoopbackHttpServer::Request> requests = rig.server.requests();
    if (verifies) {
        QVERIFY(rig.dialogs.messages.isEmpty());
        // Two GETs from the follow and one POST. This check also ensures that last() has an
        // element.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.last().method, QByteArray("POST"));
        QVERIFY(requests.last().target.startsWith("/zefa/KivratTextMSG.php?send="));
    } else {
        QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("送信に失敗しました。")});
        // Still zero after both attempts, so the poster sent no request either.
        QCOMPARE(requests.size(), 0);
    }
    QVERIFY(rig.dialogs.errors.isEmpty());
}

QTEST_MAIN(TestWindowHttpsE2e)
#include "tst_window_https_e2e.moc"
