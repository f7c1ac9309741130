// The viewers' notices: the first change after a quiet spell goes out at once; a burst that
// follows goes out once, merged, at the end of the interval, with nothing lost.

#include <QtTest>

#include "board/http/notice_pacer.h"

using namespace sokuho::board;

class TstNoticePacer : public QObject {
    Q_OBJECT
private slots:
    void aBurstGoesOutOnceMerged();
};

void TstNoticePacer::aBurstGoesOutOnceMerged() {
    std::vector<Changes> sent;
    NoticePacer pacer([&](const Changes& c) { sent.push_back(c); }, 20);
    const auto run = [](int n) {
        Changes c;
        c.runs.push_back({QStringLiteral("AL"), n});
        return c;
    };
    pacer.add(run(1));
    QCOMPARE(sent.size(), 1u);
    pacer.add(run(2));
    pacer.add(run(1));
    Changes message;
    message.message = true;
    pacer.add(message);
    pacer.add(Changes{});
    QCOMPARE(sent.size(), 1u);
    QTRY_COMPARE(sent.size(), 2u);
    const std::vector<std::pair<QString, int>> both{{QStringLiteral("AL"), 2},
                                                    {QStringLiteral("AL"), 1}};
    QCOMPARE(sent[1].runs, both);
    QVERIFY(sent[1].message);
    QTest::qWait(60);
    QCOMPARE(sent.size(), 2u);  // nothing more to say, nothing sent
}

QTEST_GUILESS_MAIN(TstNoticePacer)
#include "tst_notice_pacer.moc"
