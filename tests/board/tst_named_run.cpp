// Start lists and titles beside the reports: ranks within each category (ties and gaps as in
// the whole ranking), a list or title stored as a request and read back, a new list replacing
// the old one whole, and the names in the run's JSON and CSV.

#include <QtTest>

#include "board/board_json.h"
#include "board/board_state.h"
#include "board/named_run.h"
#include "board/race_entries.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// "bib:category" each; a category "-" leaves the racer without one.
std::vector<Racer> racersOf(const QStringList& entries) {
    // Builds the list in the order given, so the tests can tell by position which racer they alter
    // afterwards.
    std::vector<Racer> racers;
    for (const QString& e : entries) {
        const QStringList parts = e.split(':');
        Racer r;
        r.bib = parts[0];
        r.name = QStringLiteral("選手") + parts[0];
        // value(1) gives an empty string when an entry has no colon, where parts[1] would be out
        // of range; such an entry ends up without a category, just like "-".
        if (parts.value(1) != QLatin1String("-")) r.category = parts.value(1);
        racers.push_back(r);
    }
    return racers;
}

// Finishers in ranking order from "bib:ms" each ("bib:x" for a time that cannot be read), ranked
// as the whole run ranks them.
RunView viewOf(const QStringList& finishers) {
    RunView view;
    // The ranking carries its state from one add() to the next, so the finishers have to be passed
    // fastest first. With 60000, 60000 and 61000 it gives the ranks 1, 1 and 3.
    Ranking ranking;
    for (const QString& f : finishers) {
        const QStringList parts = f.split(':');
        RankedRow row;
        row.bib = parts[0];
        bool ok = false;
        const long long ms = parts[1].toLongLong(&ok);
        // An unreadable time leaves rank and rankedByMs unset and never reaches the ranking, so it
        // takes no place from those after it. The row itself is still added to the view.
        if (ok) {
            row.rankedByMs = ms;
            row.rank = ranking.add(ms).rank;
        }
        view.ranked.push_back(row);
    }
    return view;
}

// "bib rank/categoryRank categoryBehind" per row; "-" where there is none.
QStringList ranksShown(const RunView& view) {
    QStringList out;
    // The gap is added just when there is one, so a category's leader and whoever ties with the
    // leader end after the second rank.
    for (const RankedRow& r : view.ranked) {
        QString row = r.bib + ' ' + (r.rank ? QString::number(*r.rank) : QStringLiteral("-")) +
                      '/' +
                      (r.categoryRank ? QString::number(*r.categoryRank) : QStringLiteral("-"));
        if (!r.categoryBehind.isEmpty()) row += ' ' + r.categoryBehind;
        out << row;
    }
    return out;
}

// Stands in for the store's numbering, as the tests hand requests straight to BoardState. The
// request is taken by value, so the caller's own is left as it was.
StoredRequest numbered(StoredRequest r, long long id) {
    r.id = id;
    return r;
}

}  // namespace

// Each test builds its entries with racersOf and replaceRacers, and most pair them with a ranked
// view from viewOf. nameRun then joins the two by bib and fills the category ranks and gaps in the
// view; ranksShown, runJson and runCsv turn the result into something to compare. The store test
// goes through BoardState instead, where requests build the entries.
class TstNamedRun : public QObject {
    Q_OBJECT
private slots:
    void categoryRanks_data();
    void categoryRanks();
    void keepsOneCategory();
    void listAndTitleTravelThroughTheStore();
    void namesInJsonAndCsv();
};

void TstNamedRun::categoryRanks_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("finishers");
    QTest::addColumn<QStringList>("expected");
    // Gaps are measured to the category's own leader: in W 62500 - 60000 gives +2.50, in M 63000 -
    // 61000 gives +2.00, although bib 2 leads the whole run.
    QTest::newRow("two categories interleaved")
        << QStringList{"1:M", "2:W", "3:M", "4:W"}
        << QStringList{"2:60000", "1:61000", "4:62500", "3:63000"}
        << QStringList{"2 1/1", "1 2/1", "4 3/2 +2.50", "3 4/2 +2.00"};
    // Bib 2 ties with the leader and so shows no gap; bib 3 is third in its category, not second.
    QTest::newRow("a tie shares the rank and the next takes its place")
        << QStringList{"1:M", "2:M", "3:M"} << QStringList{"1:60000", "2:60000", "3:61000"}
        << QStringList{"1 1/1", "2 1/1", "3 3/3 +1.00"};
    // Bib 7 is not on the list and bib 2 has no category. Both keep their place in the whole run
    // but take none in a category, so bib 1 is third overall and first in M.
    QTest::newRow("without entry or category: no category rank")
        << QStringList{"1:M", "2:-"} << QStringList{"7:59000", "2:60000", "1:61000"}
        << QStringList{"7 1/-", "2 2/-", "1 3/1"};
    QTest::newRow("a time that cannot be read is not ranked")
        << QStringList{"1:M", "2:M"} << QStringList{"1:60000", "2:x"}
        << QStringList{"1 1/1", "2 -/-"};
    // The list writes 7 where the run writes 007, so bibs have to match by number. The row keeps
    // the run's spelling.
    QTest::newRow("a zero-padded bib finds its entry")
        << QStringList{"7:W", "8:W"} << QStringList{"008:60000", "007:60500"}
        << QStringList{"008 1/1", "007 2/2 +0.50"};
}

void TstNamedRun::categoryRanks() {
    QFETCH(QStringList, list);
    QFETCH(QStringList, finishers);
    QFETCH(QStringList, expected);
    RaceEntries entries;
    replaceRacers(entries, racersOf(list));
    RunView view = viewOf(finishers);
    // Changes the view in place, so the list has to be in the entries before this call.
    nameRun(view, entries);
    QCOMPARE(ranksShown(view), expected);
}

void TstNamedRun::keepsOneCategory() {
    RaceEntries entries;
    replaceRacers(entries, racersOf({"1:M", "2:W", "3:M", "4:W"}));
    // Bib 5 has no entry and therefore no category; it must go along with the M rows when W is
    // kept.
    RunView view = viewOf({"2:60000", "1:61000", "5:61500", "3:62000"});
    view.onCourse = {{"4", 0, nullptr}, {"1", 0, nullptr}};
    view.out = {{"4", "DNF", 0, nullptr}};
    // Has to come before keepCategory, which gets no entries: the view built above says nothing
    // yet about who is in W.
    nameRun(view, entries);
    keepCategory(view, QStringLiteral("W"));
    QCOMPARE(ranksShown(view), QStringList{"2 1/1"});
    QCOMPARE(view.onCourse.size(), 1u);
    QCOMPARE(view.onCourse[0].bib, QStringLiteral("4"));
    QCOMPARE(view.out.size(), 1u);
    // Narrowing the view leaves the entries' own categories whole.
    QCOMPARE(entries.categories, (std::vector<QString>{"M", "W"}));
}

void TstNamedRun::listAndTitleTravelThroughTheStore() {
    BoardState state;
    const QString race = QStringLiteral("AL 2026/1");  // a code the path must escape
    std::vector<Racer> racers = racersOf({"1:男子", "2:女子"});
    racers[0].team = QStringLiteral("\"=1+1\", 北斗");  // quotes and a comma survive the round
    // std::get throws if startListRequest returns its other alternative, so a list that gives no
    // request ends the test here.
    Changes changes =
        state.apply(numbered(std::get<StoredRequest>(startListRequest(race, racers)), 1));
    // The change names the race by its plain code, with the blank and the slash back in place.
    QCOMPARE(changes.races, std::vector<QString>{race});
    QVERIFY(state.feed().empty());  // the feed is the uploader's
    state.apply(numbered(titleRequest(race, QStringLiteral("第45回 市民スキー大会")), 2));
    // The pointer is kept across the later apply() and read again after it, so this test relies on
    // the state updating a race's entries where they are.
    const RaceEntries* entries = state.entries(race);
    QVERIFY(entries);
    QCOMPARE(entries->title, QStringLiteral("第45回 市民スキー大会"));
    QCOMPARE(entries->racers.size(), 2u);
    // Listed as "1" and found as "001": the lookup goes by number too.
    QCOMPARE(entries->racer(QStringLiteral("001"))->team, racers[0].team);
    // The categories keep the order of their first appearance in the list; sorting by code point
    // would put 女子 first.
    QCOMPARE(entries->categories, (std::vector<QString>{"男子", "女子"}));

    // A new list replaces the old one whole and keeps the title.
    state.apply(numbered(std::get<StoredRequest>(startListRequest(race, racersOf({"9:-"}))), 3));
    QCOMPARE(entries->racers.size(), 1u);
    QVERIFY(!entries->racer(QStringLiteral("1")));
    // The one racer left has no category, and the old list's categories must not linger.
    QVERIFY(entries->categories.empty());
    QCOMPARE(entries->title, QStringLiteral("第45回 市民スキー大会"));
    QCOMPARE(state.lastId(), 3);
    // A race is found by its whole code; the part before the blank is no race.
    QVERIFY(!state.entries(QStringLiteral("AL")));
}

void TstNamedRun::namesInJsonAndCsv() {
    RaceEntries entries;
    std::vector<Racer> racers = racersOf({"1:M", "2:M"});
    // Racer 2 gets no kana, which makes its row the case for a field left out of the JSON.
    racers[0].kana = QStringLiteral("センシュ");
    racers[0].team = QStringLiteral("北斗, SC");
    replaceRacers(entries, racers);
    RunView view = viewOf({"1:60000", "2:61000", "3:62000"});
    view.race = QStringLiteral("R");
    view.run = 1;
    // Listed as "2"; the padded form must still find the name for nextRacer.
    view.next = QStringLiteral("02");
    nameRun(view, entries);
    const QJsonObject json = QJsonDocument::fromJson(runJson(view, false)).object();
    const QJsonArray ranked = json.value("ranked").toArray();
    const QJsonObject first = ranked[0].toObject();
    QCOMPARE(first.value("name").toString(), QStringLiteral("選手1"));
    QCOMPARE(first.value("kana").toString(), QStringLiteral("センシュ"));
    QCOMPARE(first.value("team").toString(), QStringLiteral("北斗, SC"));
    QCOMPARE(first.value("category").toString(), QStringLiteral("M"));
    QCOMPARE(first.value("categoryRank").toInt(), 1);
    QVERIFY(!ranked[1].toObject().contains("kana"));  // no empty fields
    QVERIFY(!ranked[2].toObject().contains("name"));  // no entry: as before
    QVERIFY(!ranked[2].toObject().contains("categoryRank"));
    QCOMPARE(json.value("nextRacer").toObject().value("name").toString(), QStringLiteral("選手2"));
    // Rows end in CR LF, so splitting at the line feed leaves a "\r" on each line compared below.
    // Index 0 lies before the first finisher, which makes lines[1] the row of rank 1.
    const QList<QByteArray> lines = runCsv(view).split('\n');
    // The team holds a comma and is therefore quoted. The four empty columns before FIN are values
    // that viewOf does not set.
    QCOMPARE(lines[1], QByteArray("1,1,,,,,FIN,選手1,センシュ,\"北斗, SC\",M,1\r"));
    // Bib 3 has no entry, yet its five name columns stay, empty, so that the columns line up from
    // row to row.
    QCOMPARE(lines[3], QByteArray("3,3,,,,,FIN,,,,,\r"));
}

QTEST_GUILESS_MAIN(TstNamedRun)
#include "tst_named_run.moc"
