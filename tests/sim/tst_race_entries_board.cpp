// The simulated race's start list, read back by the board's own reader: a racer for every bib the
// race uses, as a timing application's CP932 export.

#include <QtTest>
#include <set>
#include <variant>

#include "board/start_list.h"
#include "platform/cp932_text.h"
#include "sim/race_entries.h"

using namespace sokuho;
using namespace sokuho::sim;

// Lets the data table carry a Category inside a QVariant, which is how rows reach QFETCH. It has
// to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(sokuho::sim::Category)

class TestRaceEntriesBoard : public QObject {
    Q_OBJECT
private slots:
    void theBoardReadsTheListOfTheRace_data() {
        QTest::addColumn<Category>("category");
        QTest::addColumn<int>("racers");
        QTest::addColumn<int>("seed");
        QTest::newRow("alpine, the demo's size") << Category::Alpine << 20 << 1;
        QTest::newRow("cross-country, the largest field")
            << Category::CrossCountry << kMostRacers << 7;
        QTest::newRow("one racer") << Category::Alpine << 1 << 3;
    }
    void theBoardReadsTheListOfTheRace() {
        QFETCH(Category, category);
        QFETCH(int, racers);
        QFETCH(int, seed);
        // The seed column is an int to match the plain literals in the rows; the cast is needed
        // because braces refuse a narrowing conversion.
        const RaceOptions options{category, racers, std::uint32_t(seed)};
        const std::vector<RaceEntry> entries = raceEntries(options);
        const std::string csv = startListCsv(entries);
        QVERIFY(csv.starts_with(text::cp932("ゼッケン,氏名,フリガナ,所属,クラス\r\n")));

        // The set folds a bib's many events into one entry and sorts them, giving both the
        // expected number of racers and their order in the list.
        std::set<int> bibs;
        for (const RaceEvent& e : planRace(options)) bibs.insert(e.bib);
        QCOMPARE(entries.size(), bibs.size());

        const auto read = board::readStartList(csv);
        // QFAIL leaves the slot, so the std::get below only runs when the variant holds the
        // racers.
        if (const auto* e = std::get_if<board::StartListError>(&read))
            QFAIL(qPrintable(e->message()));
        const auto& list = std::get<std::vector<board::Racer>>(read);
        QCOMPARE(list.size(), entries.size());
        auto bib = bibs.begin();
        // The size checks above keep bib short of the end. Bibs are compared as plain decimals,
        // "1" where a log line has "001".
        for (std::size_t i = 0; i < list.size(); ++i, ++bib) {
            QCOMPARE(list[i].bib, QString::number(*bib));
            QCOMPARE(list[i].name, entries[i].name);
            QCOMPARE(list[i].kana, entries[i].kana);
            QCOMPARE(list[i].team, entries[i].team);
            QCOMPARE(list[i].category, entries[i].category);
            QVERIFY(list[i].name.contains(QChar(0x3000)) && list[i].kana.contains(QChar(0x3000)));
            QVERIFY(list[i].category.endsWith(QStringLiteral("男子")) ||
                    list[i].category.endsWith(QStringLiteral("女子")));
        }
    }
};

QTEST_GUILESS_MAIN(TestRaceEntriesBoard)
#include "tst_race_entries_board.moc"
