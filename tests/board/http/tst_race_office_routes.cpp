// The race office's routes in-process, without a socket: a race's settings (title, reverse count,
// protest time; each alone or together, all or none taken), a run's phase (the changes it allows,
// unknown phases, races and runs, another site's page, another machine), and the second run's
// start order as JSON and CSV. What is refused leaves the state as it was.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "board/board.h"
#include "board/board_json.h"
#include "board/http/board_routes.h"
#include "support/fakes.h"
#include "support/race_script.h"
#include "transport/url_encoding.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

using enum Method;

const QString kRace = QString::fromStdString(test::kRaceCode);

// A board on a store of its own and a clock of the test's, and its routes.
class Rig {
public:
    // The body builds the board and routes rather than the initializer list, because the web
    // folder must exist on disk before its path goes into the config. The clock starts at the real
    // time but then moves as the test tells it to.
    Rig() : clock_(QDateTime::currentDateTimeUtc()) {
        const QString web = dir_.filePath(QStringLiteral("web"));
        QDir().mkpath(web);
        board_ = std::make_unique<Board>(
            std::make_unique<BoardStore>(dir_.filePath(QStringLiteral("data"))), clock_);
        BoardServerConfig config;
        config.webRoot = web;
        routes_ = std::make_unique<BoardRoutes>(*board_, config);
    }

    // Stands in for the HTTP server: it fills a request by hand, passes it to the routes and hands
    // back what they answer. The default peer is this machine and the default headers are empty,
    // so a test names just the mark it wants to try.
    Answer ask(Method method, const QByteArray& target, const QByteArray& body = {},
               const QString& peer = QStringLiteral("127.0.0.1"), const Headers& headers = {}) {
        HttpRequest r;
        r.method = method;
        // The routes take path and query apart. "/runs/2/start-order?category=X" becomes the path
        // "/runs/2/start-order" and the query "category=X"; without a question mark indexOf gives
        // -1, the whole target is the path and the query keeps its default.
        const qsizetype question = target.indexOf('?');
        r.path = target.left(question < 0 ? target.size() : question);
        if (question >= 0) r.query = target.mid(question + 1);
        r.peer = QHostAddress(peer);
        r.headers = headers;
        r.body = body;
        std::optional<Answer> answer;
        routes_->answer(std::move(r), [&](const Answer& a) { answer = a; });
        // The answer may come after answer() has returned, so the event loop runs until it does,
        // for 5 s at most. QVERIFY leaves its function with a bare return, which a function
        // returning an Answer cannot have, hence the lambda around it. After a timeout the test is
        // marked failed and a default Answer goes back.
        [&] { QVERIFY(QTest::qWaitFor([&] { return answer.has_value(); }, 5000)); }();
        return answer.value_or(Answer{});
    }
    // Race-script lines, sent as the uploader sends them.
    void report(const QStringList& lines) {
        // The script helper builds a full address; its host part is dropped and the target
        // encoded, as nothing goes over a network here. A line that is not answered 200 fails the
        // test and skips the lines after it, but the calling test function itself runs on.
        for (const QString& line : lines) {
            const HttpUrl url = splitHttpUrl(test::reportUrl("http://127.0.0.1/zefa/", line));
            QCOMPARE(
                int(ask(Get, QByteArray::fromStdString(encodeRequestTarget(url.target))).status),
                200);
        }
    }
    // "phase=unofficial title=- reverse=30 minutes=15"
    QString summary() const {
        // Puts what an operator can change into one line, so that a data row can state the whole
        // expected outcome as text. It reads run 1's phase. A run without a stored phase counts as
        // live, and a race without entries or with an empty title shows "-".
        const BoardState& state = board_->state();
        const RunPhase* phase = state.phase(kRace, 1);
        const RaceEntries* entries = state.entries(kRace);
        const RaceSettings settings = state.settings(kRace);
        return QStringLiteral("phase=%1 title=%2 reverse=%3 minutes=%4")
            .arg(phaseName(phase ? phase->phase : Phase::Live),
                 entries && !entries->title.isEmpty() ? entries->title : QStringLiteral("-"))
            .arg(settings.reverse)
            .arg(settings.protestMinutes);
    }
    const BoardState& state() const { return board_->state(); }
    test::FakeClock& clock() { return clock_; }
    Board& board() { return *board_; }

private:
    // Members are destroyed from the last to the first, so the order here matters: the routes go
    // before the board they refer to, the board before its clock, and the folder is removed once
    // the store inside it is closed.
    QTemporaryDir dir_;
    test::FakeClock clock_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<BoardRoutes> routes_;
};

const QByteArray kRacePath = QByteArray("/api/races/") + test::kRaceCode.c_str();
const QByteArray kPhasePath = kRacePath + "/runs/1/phase";

}  // namespace

// Each test function, and each row of operatorWrites, builds a Rig of its own, so nothing set in
// one is seen by another and rows can be added or moved freely.
class TstRaceOfficeRoutes : public QObject {
    Q_OBJECT
private slots:
    void operatorWrites_data();
    void operatorWrites();
    void postingAnswersTheClockOfTheRacesProtestTime();
    void startOrder();
};

void TstRaceOfficeRoutes::operatorWrites_data() {
    QTest::addColumn<QStringList>("before");  // "PHASE" or "{settings}" each, taken first
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("from");  // "" this machine without marks, "site", "away"
    QTest::addColumn<int>("status");
    // Compared as a prefix, so a row can stop before the parts that vary, such as times. An empty
    // value matches whatever body comes.
    QTest::addColumn<QByteArray>("answer");  // how it begins
    QTest::addColumn<QString>("state");

    // A race nobody has set anything for: run 1 live, no title, and the defaults of 30 for the
    // reverse count and 15 minutes for the protest time. Rows that are refused from a live run
    // expect exactly this line afterwards.
    const QString fresh = QStringLiteral("phase=live title=- reverse=30 minutes=15");
    const QStringList none;
    const QByteArray race = kRacePath;
    const QByteArray phase = kPhasePath;
    QTest::newRow("reverse alone")
        << none << race << QByteArray(R"({"reverse":15})") << "" << 200
        << QByteArray(R"({"reverse":15})") << "phase=live title=- reverse=15 minutes=15";
    QTest::newRow("protest time alone")
        << none << race << QByteArray(R"({"protestMinutes":10})") << "" << 200
        << QByteArray(R"({"protestMinutes":10})") << "phase=live title=- reverse=30 minutes=10";
    // The title comes back without the spaces around it, and the keys come back in alphabetical
    // order however they were sent. 0 and 120 are the lowest reverse count and the longest protest
    // time taken.
    QTest::newRow("the three together")
        << none << race << QByteArray(R"({"title":" 大回転 ","reverse":0,"protestMinutes":120})")
        << "" << 200 << QByteArray(R"({"protestMinutes":120,"reverse":0,"title":"大回転"})")
        << "phase=live title=大回転 reverse=0 minutes=120";
    QTest::newRow("the title alone, as before")
        << none << race << QByteArray(R"({"title":"大回転"})") << "" << 200
        << QByteArray(R"({"title":"大回転"})") << "phase=live title=大回転 reverse=30 minutes=15";
    // The upper end of the range, 999, is still taken; the rows below try the first values outside
    // it, -1 and 1000. The empty answer leaves the body unchecked, so status and state decide.
    QTest::newRow("reverse 999") << none << race << QByteArray(R"({"reverse":999})") << "" << 200
                                 << QByteArray() << "phase=live title=- reverse=999 minutes=15";
    QTest::newRow("reverse below 0") << none << race << QByteArray(R"({"reverse":-1})") << "" << 400
                                     << QByteArray("400 reverse must be 0 to 999") << fresh;
    QTest::newRow("reverse over 999") << none << race << QByteArray(R"({"reverse":1000})") << ""
                                      << 400 << QByteArray("400 reverse") << fresh;
    QTest::newRow("reverse not whole")
        << none << race << QByteArray(R"({"reverse":1.5})") << "" << 400
        << QByteArray("400 reverse must be a whole number") << fresh;
    QTest::newRow("reverse as a text") << none << race << QByteArray(R"({"reverse":"15"})") << ""
                                       << 400 << QByteArray("400 reverse") << fresh;
    // Unlike the reverse count, the protest time has no zero: its range is 1 to 120, and 0 and 121
    // are the nearest values outside.
    QTest::newRow("protest time 0")
        << none << race << QByteArray(R"({"protestMinutes":0})") << "" << 400
        << QByteArray("400 protestMinutes must be 1 to 120") << fresh;
    QTest::newRow("protest time over 120")
        << none << race << QByteArray(R"({"protestMinutes":121})") << "" << 400
        << QByteArray("400 protestMinutes") << fresh;
    // The title alone would be taken, yet the state must still show "-". This fails if the fields
    // are stored one by one as they are checked instead of after the last check.
    QTest::newRow("a good title with a bad count: none taken")
        << none << race << QByteArray(R"({"title":"大回転","reverse":-5})") << "" << 400
        << QByteArray("400 reverse") << fresh;
    // A misspelt name refuses the whole body, including the valid reverse count next to it, so the
    // operator learns of the slip instead of seeing half a change.
    QTest::newRow("an unknown field")
        << none << race << QByteArray(R"({"reverse":15,"revers":1})") << "" << 400
        << QByteArray("400 unknown field revers") << fresh;
    QTest::newRow("nothing to set")
        << none << race << QByteArray("{}") << "" << 400 << QByteArray("400 expected") << fresh;
    QTest::newRow("settings from another site's page")
        << none << race << QByteArray(R"({"reverse":15})") << "site" << 403 << QByteArray("403")
        << fresh;

    // The expected text ends after the phase because the rest of the answer depends on the clock.
    // "official" is null until the run is official.
    QTest::newRow("post") << none << phase << QByteArray(R"({"phase":"unofficial"})") << "" << 200
                          << QByteArray(R"({"official":null,"phase":"unofficial",)")
                          << "phase=unofficial title=- reverse=30 minutes=15";
    QTest::newRow("a protest") << QStringList{"unofficial"} << phase
                               << QByteArray(R"({"phase":"protest"})") << "" << 200
                               << QByteArray(R"({"official":null,"phase":"protest",)")
                               << "phase=protest title=- reverse=30 minutes=15";
    // The expected text ends at the opening quote: where the other phases have null, an official
    // run has a text here, and its value depends on the clock.
    QTest::newRow("official after a protest")
        << QStringList{"unofficial", "protest"} << phase << QByteArray(R"({"phase":"official"})")
        << "" << 200 << QByteArray(R"({"official":")")
        << "phase=official title=- reverse=30 minutes=15";
    QTest::newRow("back to live") << QStringList{"unofficial", "official"} << phase
                                  << QByteArray(R"({"phase":"live"})") << "" << 200
                                  << QByteArray(R"({"official":null,"phase":"live",)") << fresh;
    // Asking for the current phase answers 200, not 409, so a repeated click or a request sent
    // twice does no harm.
    QTest::newRow("the phase it is in: nothing changes")
        << QStringList{"unofficial", "protest"} << phase << QByteArray(R"({"phase":"protest"})")
        << "" << 200 << QByteArray(R"({"official":null,"phase":"protest",)")
        << "phase=protest title=- reverse=30 minutes=15";
    // From live the one step forward is to unofficial. Protest and official both need posted
    // results, so each is a 409 and the run stays live.
    QTest::newRow("a protest of a live run")
        << none << phase << QByteArray(R"({"phase":"protest"})") << "" << 409
        << QByteArray("409 the results are not posted yet") << fresh;
    QTest::newRow("official straight from live")
        << none << phase << QByteArray(R"({"phase":"official"})") << "" << 409
        << QByteArray("409 the results are not posted yet") << fresh;
    // An official run takes no protest, though it can go back to live, as the row "back to live"
    // shows.
    QTest::newRow("a protest of an official run")
        << QStringList{"unofficial", "official"} << phase << QByteArray(R"({"phase":"protest"})")
        << "" << 409 << QByteArray("409 the run is official")
        << "phase=official title=- reverse=30 minutes=15";
    QTest::newRow("an unknown phase") << none << phase << QByteArray(R"({"phase":"final"})") << ""
                                      << 400 << QByteArray("400 expected {\"phase\"") << fresh;
    QTest::newRow("no body") << none << phase << QByteArray() << "" << 400
                             << QByteArray("400 expected") << fresh;
    QTest::newRow("an unknown race")
        << none << QByteArray("/api/races/AL2099010101/runs/1/phase")
        << QByteArray(R"({"phase":"unofficial"})") << "" << 404 << QByteArray("404") << fresh;
    // A run number the race does not have and a run that is no number get the same 404: the path
    // names nothing, so it is not treated as a bad body would be with 400.
    QTest::newRow("an unknown run")
        << none << kRacePath + "/runs/3/phase" << QByteArray(R"({"phase":"unofficial"})") << ""
        << 404 << QByteArray("404") << fresh;
    QTest::newRow("a run that is no number")
        << none << kRacePath + "/runs/x/phase" << QByteArray(R"({"phase":"unofficial"})") << ""
        << 404 << QByteArray("404") << fresh;
    QTest::newRow("the phase from another site's page")
        << none << phase << QByteArray(R"({"phase":"unofficial"})") << "site" << 403
        << QByteArray("403") << fresh;
    QTest::newRow("the phase from another machine")
        << none << phase << QByteArray(R"({"phase":"unofficial"})") << "away" << 403
        << QByteArray("403") << fresh;
}

void TstRaceOfficeRoutes::operatorWrites() {
    QFETCH(QStringList, before);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(QString, from);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, state);

    Rig rig;
    // The two finishes make the race and its run 1 known to the board; a phase sent to a race it
    // does not know is answered 404.
    rig.report({"fin 1 001 1:00.00", "fin 1 002 1:01.00"});
    // These steps go to run 1's phase whatever the row's own target is. Each must be taken, or the
    // row would start from another phase than it claims.
    for (const QString& phase : before) {
        const QByteArray asked = "{\"phase\":\"" + phase.toLatin1() + "\"}";
        QCOMPARE(int(rig.ask(Put, kPhasePath, asked).status), 200);
    }
    // The two refusals are kept apart. "site" adds a browser's cross-site marks but still comes
    // from this machine; "away" changes the peer address and carries no such marks. Each row thus
    // shows that its one difference is enough for a 403.
    Headers headers{{"Host", "127.0.0.1:8080"}};
    if (from == QLatin1String("site"))
        headers += Headers{{"Sec-Fetch-Site", "cross-site"}, {"Origin", "http://evil.example"}};
    const QString peer = from == QLatin1String("away") ? QStringLiteral("10.0.0.7")  // a value only
                                                       : QStringLiteral("127.0.0.1");
    const Answer got = rig.ask(Put, target, body, peer, headers);
    QCOMPARE(int(got.status), status);
    QVERIFY2(got.body.startsWith(answer), got.body.constData());
    // Checked for refused rows too: a right status with a changed state would mean the write was
    // stored before it was refused.
    QCOMPARE(rig.summary(), state);
}

void TstRaceOfficeRoutes::postingAnswersTheClockOfTheRacesProtestTime() {
    Rig rig;
    rig.report({"fin 1 001 1:00.00"});
    // Set before the posting, and different from the default 15, so that the end time below can
    // come from nothing but this race's own setting.
    const QByteArray fiveMinutes = R"({"protestMinutes":5})";
    QCOMPARE(int(rig.ask(Put, kRacePath, fiveMinutes).status), 200);
    // The test's clock stands still between this reading and the posting, which is why the times
    // below can be compared to the millisecond.
    const long long now = rig.clock().now().toMSecsSinceEpoch();
    const Answer posted = rig.ask(Put, kPhasePath, R"({"phase":"unofficial"})");
    const QJsonObject phase = QJsonDocument::fromJson(posted.body).object();
    QCOMPARE(phase.value("posted").toString(), isoUtc(now));
    QCOMPARE(phase.value("protestEnds").toString(), isoUtc(now + 5 * 60'000));
    // The run's JSON says the same, and says official once the board's clock passes the end.
    const auto runPhase = [&] {
        return QJsonDocument::fromJson(rig.ask(Get, kRacePath + "/runs/1").body)
            .object()
            .value("phase")
            .toObject();
    };
    QCOMPARE(runPhase(), phase);
    // One millisecond before the end, 299,999 ms after the posting, the run is still unofficial.
    // The single millisecond added next makes it 300,000, and the run is official at the end
    // itself, not just after it.
    rig.clock().advance(5 * 60'000 - 1);
    rig.board().settleClocks();  // as the board's timer does when it fires
    QCOMPARE(runPhase().value("phase"), "unofficial");
    rig.clock().advance(1);
    rig.board().settleClocks();
    QCOMPARE(runPhase().value("phase"), "official");
    // The official time is the protestEnds that the posting announced.
    QCOMPARE(runPhase().value("official").toString(), isoUtc(now + 5 * 60'000));
}

void TstRaceOfficeRoutes::startOrder() {
    Rig rig;
    // Makes the race known without a finisher, so its order can be asked for and is empty rather
    // than a 404.
    rig.report({"designate 1 AL2026121501"});
    const QByteArray order = kRacePath + "/runs/2/start-order";
    // Before run 1 has a finisher: an empty order.
    Answer got = rig.ask(Get, order);
    QCOMPARE(int(got.status), 200);
    const QByteArray empty = R"({"next":null,"notStarting":[],"order":[],"reverse":30})";
    QCOMPARE(got.body, empty);
    rig.report({"fin 1 001 1:00.00", "fin 1 002 1:01.00", "fin 1 003 1:02.00", "dnf 1 004"});
    // A count smaller than the number of finishers, so both halves of the rule show. Run 1 ranks
    // 001, 002, 003 by time; the first two are turned round and the third keeps its place, giving
    // 002, 001, 003.
    const QByteArray reverseTwo = R"({"reverse":2})";
    QCOMPARE(int(rig.ask(Put, kRacePath, reverseTwo).status), 200);
    got = rig.ask(Get, order);
    QCOMPARE(int(got.status), 200);
    const QJsonObject json = QJsonDocument::fromJson(got.body).object();
    QCOMPARE(json.value("reverse").toInt(), 2);
    QStringList bibs;
    for (const QJsonValue& row : json.value("order").toArray())
        bibs << row.toObject().value("bib").toString();
    QCOMPARE(bibs, (QStringList{"002", "001", "003"}));
    // Bib 004 did not finish run 1, so it is missing from the order and listed here with the
    // reason.
    QCOMPARE(json.value("notStarting").toArray().at(0).toObject().value("status"), "DNF");
    // The suffix belongs to the path. Just the start of the heading row is compared, which leaves
    // room for further columns.
    got = rig.ask(Get, order + ".csv");
    QCOMPARE(int(got.status), 200);
    QVERIFY(got.contentType.startsWith("text/csv"));
    QVERIFY(got.body.startsWith("order,bib,run1Rank,run1,started,status,"));
    QCOMPARE(int(rig.ask(Get, order + "?category=X").status), 404);  // no such category
    QCOMPARE(int(rig.ask(Get, "/api/races/AL2099010101/runs/2/start-order").status), 404);
    // Run 1's is the start list's: empty without one, and no run-1 rank in its rows.
    got = rig.ask(Get, kRacePath + "/runs/1/start-order");
    QCOMPARE(int(got.status), 200);
    // The reverse count is 0 although the race's own is now 2: it applies to run 2, not to run 1.
    QCOMPARE(got.body, QByteArray(R"({"next":null,"notStarting":[],"order":[],"reverse":0})"));
    // The list's bibs 4 and 5 come back as 004 and 005, the form the reports use, and so meet run
    // 1's reports: 004 has its DNF and counts as started, 005 has nothing yet and is next. Bibs
    // 001 to 003 finished but are not on the list, so they are left out.
    QCOMPARE(int(rig.ask(Put, kRacePath + "/start-list", "bib,name\n4,a\n5,b\n").status), 200);
    got = rig.ask(Get, kRacePath + "/runs/1/start-order");
    QCOMPARE(got.body,
             QByteArray(R"({"next":"005","notStarting":[],"order":[)"
                        R"({"bib":"004","name":"a","order":1,"started":true},)"
                        R"({"bib":"005","name":"b","order":2,"started":false}],"reverse":0})"));
    QCOMPARE(int(rig.ask(Get, "/api/races/AL2099010101/runs/1/start-order").status), 404);
    QCOMPARE(int(rig.ask(Get, kRacePath + "/runs/3/start-order").status), 404);
}

// No window system is needed, but the waits above do need the event loop this main function
// provides.
QTEST_GUILESS_MAIN(TstRaceOfficeRoutes)
#include "tst_race_office_routes.moc"
