// The console window's texts: which of the PC's addresses the venue's phones are given, the
// greeting around them, the line of each report taken, and what the board says when it cannot
// start.

#include <QtTest>

#include "board/console_greeting.h"

using namespace sokuho::board;

Q_DECLARE_METATYPE(sokuho::board::Report)

class TstConsoleGreeting : public QObject {
    Q_OBJECT
private slots:
    void phonePages_data();
    void phonePages();
    void greeting_data();
    void greeting();
    void reportLine_data();
    void reportLine();
    void cannotStart();
};

void TstConsoleGreeting::phonePages_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("port");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("no network") << QStringList{} << 80 << QStringList{};
    QTest::newRow("loopback only")
        << QStringList{"127.0.0.1", "127.0.1.1", "::1"} << 80 << QStringList{};
    QTest::newRow("one network, port 80")
        << QStringList{"127.0.0.1", "192.168.1.5"} << 80 << QStringList{"http://192.168.1.5/"};
    QTest::newRow("another port") << QStringList{"192.168.1.5"} << 8080
                                  << QStringList{"http://192.168.1.5:8080/"};
    QTest::newRow("Wi-Fi and cable, in the order given")
        << QStringList{"10.0.0.12", "192.168.1.5", "10.0.0.12"} << 80
        << QStringList{"http://10.0.0.12/", "http://192.168.1.5/"};
    QTest::newRow("IPv6 and the any-address left out")
        << QStringList{"fe80::1", "2001:db8::5", "0.0.0.0", "172.16.0.9"} << 80
        << QStringList{"http://172.16.0.9/"};
    QTest::newRow("not addresses")
        << QStringList{"", "1.2.3", "1.2.3.256", "a.b.c.d", "1.2.3.4.5"} << 80 << QStringList{};
}

void TstConsoleGreeting::phonePages() {
    QFETCH(QStringList, addresses);
    QFETCH(int, port);
    QFETCH(QStringList, pages);
    QCOMPARE(phonePageAddresses(addresses, quint16(port)), pages);
}

void TstConsoleGreeting::greeting_data() {
    QTest::addColumn<QStringList>("phonePages");
    QTest::addColumn<bool>("thisPcOnly");
    QTest::addColumn<QStringList>("expected");
    const QStringList end{"運営用ページ（この PC で開きます）: http://127.0.0.1/admin",
                          "アップローダーの送信先: http://127.0.0.1/zefa/",
                          "報告の保存先: C:\\Users\\sokuho\\AppData\\Local\\Sokuho\\board",
                          "終了するには、このウィンドウを閉じるか Ctrl+C を押してください。",
                          "",
                          "受け取った報告:"};
    QTest::newRow("two networks")
        << QStringList{"http://192.168.1.5/", "http://10.0.0.12/"} << false
        << QStringList{"速報ボードを起動しました。",
                       "会場のスマートフォンやパソコンで、次のアドレスを開くと速報が見られます:",
                       "    http://192.168.1.5/", "    http://10.0.0.12/"} +
               end;
    QTest::newRow("no network yet")
        << QStringList{} << false
        << QStringList{"速報ボードを起動しました。",
                       "この PC はネットワークにつながっていません。つなぐと会場からも見られます"
                       "（この PC では http://127.0.0.1/）。"} +
               end;
    QTest::newRow("listening on loopback")
        << QStringList{} << true
        << QStringList{"速報ボードを起動しました。",
                       "速報はこの PC でだけ見られます: http://127.0.0.1/"} +
               end;
}

void TstConsoleGreeting::greeting() {
    QFETCH(QStringList, phonePages);
    QFETCH(bool, thisPcOnly);
    QFETCH(QStringList, expected);
    GreetingFacts facts;
    facts.phonePages = phonePages;
    facts.servesThisPcOnly = thisPcOnly;
    facts.pageOnThisPc = QStringLiteral("http://127.0.0.1/");
    facts.operatorPage = QStringLiteral("http://127.0.0.1/admin");
    facts.uploaderBaseUrl = QStringLiteral("http://127.0.0.1/zefa/");
    facts.dataFolder = QStringLiteral("C:\\Users\\sokuho\\AppData\\Local\\Sokuho\\board");
    QCOMPARE(greetingLines(facts), expected);
}

namespace {

Report bibReport(BibStatus status, int run, const char* bib) {
    Report r;
    r.kind = Report::Kind::Bib;
    r.race = QStringLiteral("GS1");
    r.run = run;
    r.bib = QString::fromLatin1(bib);
    r.status = status;
    return r;
}

}  // namespace

void TstConsoleGreeting::reportLine_data() {
    QTest::addColumn<Report>("report");
    QTest::addColumn<QString>("line");
    Report finish = bibReport(BibStatus::Finished, 1, "23");
    finish.times.st1 = " 1:02.62";
    QTest::newRow("finish") << finish << "09:05:07 GS1 1本目 ゼッケン 23 ゴール 1:02.62";
    Report second = bibReport(BibStatus::Finished, 2, "23");
    second.times.st2 = "58.10";
    QTest::newRow("second run's finish") << second << "09:05:07 GS1 2本目 ゼッケン 23 ゴール 58.10";
    Report unreadable = bibReport(BibStatus::Finished, 1, "7");
    unreadable.times.st1 = "9:9x";
    unreadable.reason = "unreadable time '9:9x'";
    QTest::newRow("a time as sent") << unreadable << "09:05:07 GS1 1本目 ゼッケン 7 ゴール 9:9x";
    QTest::newRow("start") << bibReport(BibStatus::Started, 1, "24")
                           << "09:05:07 GS1 1本目 ゼッケン 24 スタート";
    QTest::newRow("did not start")
        << bibReport(BibStatus::DidNotStart, 2, "5") << "09:05:07 GS1 2本目 ゼッケン 5 不出走";
    QTest::newRow("did not finish")
        << bibReport(BibStatus::DidNotFinish, 1, "5") << "09:05:07 GS1 1本目 ゼッケン 5 途中棄権";
    QTest::newRow("disqualified") << bibReport(BibStatus::Disqualified, 1, "5")
                                  << "09:05:07 GS1 1本目 ゼッケン 5 失格";
    Report next = bibReport(BibStatus::Started, 1, "25");
    next.kind = Report::Kind::NextStarter;
    QTest::newRow("next starter") << next << "09:05:07 GS1 1本目 次の走者 ゼッケン 25";
    Report designation;
    designation.kind = Report::Kind::Designation;
    designation.race = QStringLiteral("SL女子");
    designation.run = 2;
    QTest::newRow("designation") << designation << "09:05:07 種目指定 SL女子 2本目";
    Report message;
    message.kind = Report::Kind::Message;
    message.message = QStringLiteral("競技を10分中断します");
    QTest::newRow("message") << message << "09:05:07 メッセージ「競技を10分中断します」";
    Report garbage;
    garbage.reason = "no tcode";
    QTest::newRow("not understood")
        << garbage << "09:05:07 読めない報告（no tcode）。受け取って保存しました";
    // A terminal acts on escape sequences: what the network sent reaches the console inert.
    Report hostile = bibReport(BibStatus::Started, 1, "1\x1b]0;x\x07\r\n2");
    hostile.race = QStringLiteral("GS\x1b[2J");
    QTest::newRow("control characters")
        << hostile << "09:05:07 GS [2J 1本目 ゼッケン 1 ]0;x 2 スタート";
    Report longMessage;
    longMessage.kind = Report::Kind::Message;
    longMessage.message = QString(70, QLatin1Char('a'));
    QTest::newRow("a long message is cut")
        << longMessage << "09:05:07 メッセージ「" + QString(60, QLatin1Char('a')) + "…」";
}

void TstConsoleGreeting::reportLine() {
    QFETCH(Report, report);
    QFETCH(QString, line);
    QCOMPARE(reportTakenLine(QTime(9, 5, 7), report), line);
}

void TstConsoleGreeting::cannotStart() {
    QCOMPARE(
        portTakenLines(QStringLiteral("0.0.0.0"), 80, "/zefa/"),
        (QStringList{"ポート 80 はほかのプログラムが使っているため、速報ボードを起動できません。",
                     "別のポートで起動するには --listen 0.0.0.0:8080 のように指定し、"
                     "アップローダーの送信先を http://127.0.0.1:8080/zefa/ にしてください。"}));
    // Taken already, 8080 is not the one to suggest.
    QVERIFY(portTakenLines(QStringLiteral("0.0.0.0"), 8080, "/zefa/")
                .last()
                .contains(QStringLiteral("--listen 0.0.0.0:8081")));
    QCOMPARE(
        secondBoardLines(QStringLiteral("C:\\data"), 4321).first(),
        QStringLiteral("別の速報ボード（プロセス 4321）が同じ保存先 C:\\data を使っています。"));
    QCOMPARE(secondBoardLines(QStringLiteral("C:\\data"), 0).first(),
             QStringLiteral("別の速報ボードが同じ保存先 C:\\data を使っています。"));
}

QTEST_GUILESS_MAIN(TstConsoleGreeting)
#include "tst_console_greeting.moc"
