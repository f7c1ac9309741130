// The fault run: the log follower end to end with the real HTTP navigator (300 ms time limit)
// against a loopback server on 127.0.0.1, while faults are injected on every side.
//
// Each round, the server in turn refuses connections, answers 500, answers garbage and closes,
// stalls past the time limit, answers slowly (under the limit), answers 200 with a body that
// never ends or that announces 2 GB, and works; the web log grows by one line and by many, holds
// a partial last line, CR, LF and CR LF breaks, CP932 text and bytes that are not CP932, empty
// lines and a 1 MB line, has lines corrected in place, is truncated and written again, and is
// replaced under its name by a shorter and by a longer log of another race; the operator answers
// Yes and No at the retry prompt (after No, two clicks on the start button), stops between two
// lines, chooses the file again between two lines, and closes the program in the middle of a
// backlog and starts it again (the follower made anew, Yes to going on); each of these acts may
// also come while a send fails, and then answers it instead of the prompt. Every other round sends
// a finished last line after a while ([Follow] SendLastLineAfter). The pauses of the follower
// really pass, scaled down to a few milliseconds, so the network and the server keep working
// during them.
//
// Every line of the run carries a serial of its own, and a correction changes its bytes, so a
// line's content names it. The oracle: each time the follower has caught up, every complete
// line of the file as it then stands must have reached the server (an empty line excepted). A
// line is lost when its final content never reached the server, and repeated when the same
// content reached it twice. What the server received is counted from the requests it answered
// with 2xx: a request whose answer our client gave up on is retried, not repeated. Nothing may
// arrive that was never a complete line. The run prints
//     lines N, faults M, restarts S, lost L, repeated R
// (faults: failed sends the follower saw) and every round must lose and repeat nothing.
//
// CTest runs a few rounds. A long run, on demand (one round is one test row):
//     SOKUHO_FAULT_ROUNDS=200 build/tests/tst_fault_run
// SOKUHO_FAULT_SEED picks another sequence of random choices (default 1).

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <set>

#include "platform/cp932_text.h"
#include "support/fakes.h"
#include "support/loopback_http_server.h"
#include "support/recording_follower_view.h"
#include "support/scaled_waiter.h"
#include "support/temp_wine_prefix.h"
#include "support/weblog_lines.h"
#include "transport/http_navigator.h"
#include "upload/log_file_selection.h"
#include "upload/log_follower.h"
#include "upload/shown_line_cut.h"

using namespace sokuho;
using sokuho::test::LoopbackHttpServer;
using Answer = LoopbackHttpServer::Answer;
using Mode = LoopbackHttpServer::Mode;

namespace {

constexpr int kTimeLimitMs = 300;
constexpr const char* kLogPath = "C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\race.txt";

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// One second later at every read, so every send stamp of the run is its own.
class StampClock final : public Clock {
public:
    QDateTime now() const override { return start_.addSecs(reads_++); }

private:
    QDateTime start_{QDate(2026, 12, 15), QTime(0, 0)};
    mutable qint64 reads_ = 0;
};

// The production navigator; before each send the server takes the next planned answer (Ok
// once the plan is used up). Records which URLs went through and which failed.
class PlannedFaults final : public Navigator {
public:
    explicit PlannedFaults(LoopbackHttpServer& server) : server_(server) {}
    void navigate(const std::string& url) override {
        Answer answer;
        if (!plan.empty()) {
            answer = plan.front();
            plan.pop_front();
        }
        server_.setAnswer(answer);
        last = url;
        lastFailed = true;
        try {
            real_.navigate(url);
        } catch (...) {
            failed.push_back(url);
            throw;
        }
        lastFailed = false;
        delivered.push_back(url);
    }
    std::deque<Answer> plan;
    std::vector<std::string> delivered, failed;
    std::string last;  // the URL of the latest send
    bool lastFailed = false;

private:
    LoopbackHttpServer& server_;
    HttpNavigator real_{kTimeLimitMs};
};

struct ModelLine {
    QByteArray text;
    QByteArray brk;  // "\r\n", "\n", "\r", or empty for a last line still being written
};

bool blank(const QByteArray& line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

bool isResumeQuestion(const QString& question) {
    return question.startsWith(QStringLiteral("前回は"));
}

QByteArray withoutStamp(QByteArray target) {
    const qsizetype at = target.lastIndexOf("&send=");
    return at < 0 ? target : target.left(at);
}

}  // namespace

class TestFaultRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void faultRun_data();
    void faultRun();
    void cleanupTestCase();

private:
    // The file and its model.
    QByteArray lineFor(const QByteArray& extra = {});
    QByteArray reportLine();
    QByteArray breakFor(const QByteArray& previous, const QByteArray& text);
    void append(const QList<QByteArray>& texts, bool finishLast = true);
    QByteArray fileBytes() const;
    bool writeFile(bool followed = true);
    QList<QByteArray> manyLines(int count);

    // The operator.
    void chooseFile();
    bool drive(int minTicks = 1);
    bool caughtUp() const;
    void restartProgram();

    QRandomGenerator rng_;
    std::unique_ptr<test::TempWinePrefix> prefix_;
    std::unique_ptr<LoopbackHttpServer> server_;
    std::unique_ptr<PlannedFaults> navigator_;
    StampClock clock_;
    test::ScaledWaiter waiter_;
    test::FakePoster poster_;
    test::FakeDialogs dialogs_;
    CloseRequest closeRequest_;
    std::unique_ptr<Services> services_;
    test::RecordingFollowerView view_;
    std::unique_ptr<LogFollower> follower_;

    // The oracle: every line content the server must have received by the end of the round,
    // and those it may receive (a finished last line sent after a while).
    std::set<QByteArray> expected_, mayArrive_;
    std::set<QByteArray> deliveredSoFar_;  // by the navigator's count, without stamps
    size_t deliveredCounted_ = 0;
    bool restartPending_ = false;
    int lastLineAfter_ = 0;

    std::vector<ModelLine> model_;
    QString localPath_;
    QByteArray hostPort_, authority_;
    int race_ = 0;
    int serial_ = 0;
    std::deque<bool> answers_;  // the operator's next answers at the retry prompt (then Yes)
    int prompts_ = 0;
    int actsOnFailure_ = 0;  // failed sends that an act of the operator answered first
    int resumes_ = 0;

    qint64 totalLines_ = 0, totalFaults_ = 0, totalRestarts_ = 0, totalLost_ = 0,
           totalRepeated_ = 0;
};

void TestFaultRun::initTestCase() {
    test::reachLoopbackDirectly();
    rng_.seed(quint32(envInt("SOKUHO_FAULT_SEED", 1)));
    prefix_ = std::make_unique<test::TempWinePrefix>();
    server_ = std::make_unique<LoopbackHttpServer>();
    QVERIFY(server_->start());
    hostPort_ = "127.0.0.1:" + QByteArray::number(server_->port());
    authority_ = "http://" + hostPort_;
    navigator_ = std::make_unique<PlannedFaults>(*server_);
    services_ = std::make_unique<Services>(
        Services{clock_, waiter_, *navigator_, poster_, dialogs_, closeRequest_});
    follower_ = std::make_unique<LogFollower>(view_, *services_);
    localPath_ = prefix_->writeFile(kLogPath, {});  // the day folder is there before the race
    view_.category = 0;
    dialogs_.onAsk = [this] {
        // Going on after what was delivered before: always, so nothing goes twice.
        if (isResumeQuestion(dialogs_.questions.back())) {
            ++resumes_;
            dialogs_.yesNoAnswers.push_back(true);
            return;
        }
        ++prompts_;
        dialogs_.yesNoAnswers.push_back(answers_.empty() ? true : answers_.front());
        if (!answers_.empty()) answers_.pop_front();
    };
}

// The next line of the race's log from the shared generator, with a serial of its own (so that
// a line's content names it) and then `extra`.
QByteArray TestFaultRun::lineFor(const QByteArray& extra) {
    const QByteArray code = "AL202612" + QByteArray::number(race_ % 10000).rightJustified(4, '0');
    const test::WeblogLines race(hostPort_, 600, code.toStdString());
    ++serial_;
    return race.report(serial_) + "&seq=" + QByteArray::number(serial_) + extra;
}

QByteArray TestFaultRun::reportLine() {
    switch (rng_.bounded(8)) {
        case 1:  // CP932 text whose second bytes are "\" and "["
            return lineFor("&name=" + QByteArray::fromStdString(text::cp932("スタート表ソ")));
        case 2:  // bytes that are not CP932, a lone first byte at the end
            return lineFor("&memo=\x80\xA0\xFD\xFE\xFF\x81\x7F-\x82");
        case 3:  // what a request line cannot carry as it is
            return lineFor("&memo=a b\"<>^`{|}#\\&rate=100%");
        default:
            return lineFor();
    }
}

QList<QByteArray> TestFaultRun::manyLines(int count) {
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        const quint32 kind = rng_.bounded(12);
        lines << (kind == 0 ? QByteArray() : kind == 1 ? QByteArray(" \t") : reportLine());
    }
    return lines;
}

// A random break for a line whose previous line ended with `previous`.
QByteArray TestFaultRun::breakFor(const QByteArray& previous, const QByteArray& text) {
    static const QByteArray breaks[] = {"\r\n", "\n", "\r"};
    const QByteArray brk = breaks[rng_.bounded(3)];
    // CR, then an empty line ended by LF, would read as one CR LF: no writer makes that.
    if (previous == "\r" && text.isEmpty() && brk == "\n") return "\r\n";
    return brk;
}

// Adds lines to the model; the previous last line gets its break. With finishLast false the
// new last line stays without a break, still being written.
void TestFaultRun::append(const QList<QByteArray>& texts, bool finishLast) {
    const auto finish = [this] {
        const QByteArray previous = model_.size() > 1 ? model_[model_.size() - 2].brk : "\n";
        model_.back().brk = breakFor(previous, model_.back().text);
    };
    for (const QByteArray& text : texts) {
        if (!model_.empty() && model_.back().brk.isEmpty()) finish();
        model_.push_back({text, {}});
    }
    // An empty last line without a break would not be a line of the file at all.
    if (finishLast || model_.back().text.isEmpty()) finish();
}

QByteArray TestFaultRun::fileBytes() const {
    QByteArray bytes;
    for (const ModelLine& line : model_) bytes += line.text + line.brk;
    return bytes;
}

// Writes the model to the file. `followed`: the follower will read it as it is (not only after
// the operator chose it again).
bool TestFaultRun::writeFile(bool followed) {
    const QByteArray bytes = fileBytes();
    QFile file(localPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // A finished last line may go after a while when the setting is on; an unfinished never.
    if (followed && lastLineAfter_ > 0 && !model_.back().brk.isEmpty())
        mayArrive_.insert(model_.back().text);
    return true;
}

void TestFaultRun::chooseFile() {
    dialogs_.fileAnswers = {localPath_};
    chooseLogFile(view_, *follower_, *services_);
}

// Whether every complete line of the file as it stands has been delivered.
bool TestFaultRun::caughtUp() const {
    for (size_t i = 0; i + 1 < model_.size(); ++i)
        if (!blank(model_[i].text) && !deliveredSoFar_.count(model_[i].text)) return false;
    return true;
}

// The program closed in the middle of a tick and started again: the old follower finished its
// line in hand and is gone; a new one, on a window in its first state, is given the same file
// and asked to go on.
void TestFaultRun::restartProgram() {
    restartPending_ = false;
    follower_.reset();
    view_.edit1.clear();
    view_.caption.clear();
    view_.armed = false;
    follower_ = std::make_unique<LogFollower>(view_, *services_);
    follower_->setSendLastLineAfter(lastLineAfter_);
    ++totalRestarts_;
    chooseFile();
}

// Plays the operator until the follower has sent every complete line and waits for more:
// ticks while the timer is armed, clicks start after a stop, twice after No at the prompt.
bool TestFaultRun::drive(int minTicks) {
    for (int ticks = 0, guard = 0; guard < 500; ++guard) {
        if (view_.armed) {
            follower_->tick();
            ++ticks;
        } else if (view_.caption == captionSending()) {
            follower_->startStop();
            follower_->startStop();
        } else {
            follower_->startStop();
        }
        for (; deliveredCounted_ < navigator_->delivered.size(); ++deliveredCounted_)
            deliveredSoFar_.insert(
                withoutStamp(QByteArray::fromStdString(navigator_->delivered[deliveredCounted_])));
        if (restartPending_) restartProgram();
        if (ticks >= minTicks && view_.armed && caughtUp()) {
            for (size_t i = 0; i + 1 < model_.size(); ++i)
                if (!blank(model_[i].text)) expected_.insert(model_[i].text);
            return true;
        }
    }
    qWarning("the follower stands at line %d of %zu", follower_->nextLine(), model_.size());
    return false;
}

void TestFaultRun::faultRun_data() {
    QTest::addColumn<int>("round");
    const int rounds = envInt("SOKUHO_FAULT_ROUNDS", 6);
    for (int round = 0; round < rounds; ++round) QTest::addRow("round %d", round) << round;
}

void TestFaultRun::faultRun() {
    QFETCH(int, round);
    race_ = round + 1;
    answers_.clear();
    prompts_ = 0;
    actsOnFailure_ = 0;
    navigator_->delivered.clear();
    navigator_->failed.clear();
    expected_.clear();
    mayArrive_.clear();
    deliveredSoFar_.clear();
    deliveredCounted_ = 0;
    resumes_ = 0;
    lastLineAfter_ = round % 2;
    follower_->setSendLastLineAfter(lastLineAfter_);
    view_.sendLog.clear();
    view_.calls.clear();
    view_.cursorTexts.clear();
    view_.summaries.clear();

    // A new race under the file's name, chosen by the operator, who presses start. The server
    // is down at first: Yes, then No at the prompt.
    model_.clear();
    append({lineFor(), reportLine()}, rng_.bounded(2));
    QVERIFY(writeFile(false));
    chooseFile();
    navigator_->plan = {Answer::of(Mode::Refuse), Answer::of(Mode::Refuse)};
    answers_ = {true, false};
    QVERIFY(drive());

    // Grows by one line, and the next one is half written; the server answers garbage once and
    // then 200 with a body that never ends.
    append({reportLine()});
    QByteArray partial = reportLine();
    const QByteArray rest = partial.mid(partial.size() / 2);
    partial.chop(rest.size());
    append({partial}, false);
    QVERIFY(writeFile());
    navigator_->plan = {Answer::rawBytes("FOO BAR\r\n\r\n"), Answer::endlessBody()};
    QVERIFY(drive());

    // The half line is finished up to the CR of its CR LF, then the LF and many lines follow;
    // the server stalls once and is slow. The operator stops between two lines, or stops and
    // starts again at once, and then the timer's event comes while the tick still runs.
    model_.back().text += rest;
    model_.back().brk = "\r";
    QVERIFY(writeFile());
    QVERIFY(drive());
    model_.back().brk = "\r\n";
    append({reportLine(), reportLine(), reportLine(), reportLine(), reportLine()});
    append(manyLines(int(rng_.bounded(5, 20))));
    QVERIFY(writeFile());
    navigator_->plan = {Answer::slow(30),
                        Answer::of(Mode::Stall),
                        Answer::endlessBody(qint64(2) << 30),
                        Answer::rawBytes("HTTP/1.1 2OO OK\r\n\r\n"),
                        Answer::slow(60),
                        Answer::withStatus(500),
                        Answer::rawBytes("HTTP/1.1 200 OK\r\n"),
                        Answer::slow(10)};
    answers_ = {true, rng_.bounded(2) == 0};
    int pumps = int(rng_.bounded(1, 6));
    const int clicks = int(rng_.bounded(1, 3));
    waiter_.onPump = [&] {
        if (--pumps != 0) return;
        if (navigator_->lastFailed) ++actsOnFailure_;
        for (int i = 0; i < clicks; ++i) follower_->startStop();
        if (view_.armed) follower_->tick();
    };
    QVERIFY(drive());
    waiter_.onPump = nullptr;
    QVERIFY2(pumps <= 0, "the operator did not stop between two lines");

    // A backlog, and the program is closed between two of its lines and started again; the new
    // follower goes on after what was delivered. Then sent lines are corrected in place.
    append(manyLines(int(rng_.bounded(6, 12))));
    QVERIFY(writeFile());
    pumps = int(rng_.bounded(1, 4));
    waiter_.onPump = [&] {
        if (--pumps != 0) return;
        if (navigator_->lastFailed) ++actsOnFailure_;
        restartPending_ = true;
        follower_->shutDown();
    };
    QVERIFY(drive());
    waiter_.onPump = nullptr;
    QVERIFY2(pumps <= 0, "the program was not closed between two lines");
    QVERIFY(resumes_ > 0);
    for (int fixes = int(rng_.bounded(1, 4)); fixes > 0; --fixes) {
        const size_t at = size_t(rng_.bounded(quint32(model_.size() - 1)));
        if (!blank(model_[at].text)) model_[at].text += "&fix=" + QByteArray::number(fixes);
    }
    append({reportLine()});
    QVERIFY(writeFile());
    QVERIFY(drive());

    // A 1 MB line; it stalls once and goes again whole. The line held back last time goes
    // first, unless it is empty.
    navigator_->plan = {Answer::of(Mode::Stall)};
    if (!blank(model_.back().text)) navigator_->plan.push_front(Answer());
    append({lineFor("&memo=" + QByteArray(1 << 20, 'x')), reportLine()});
    QVERIFY(writeFile());
    QVERIFY(drive());

    // The file grows while a tick runs.
    append({reportLine()});
    append(manyLines(2));
    QVERIFY(writeFile());
    bool grown = false;
    waiter_.onPump = [&] {
        if (std::exchange(grown, true)) return;
        append(manyLines(2));
        QVERIFY(writeFile());
    };
    QVERIFY(drive());
    waiter_.onPump = nullptr;

    // Truncated, read so, then written again from the start with more lines. Down and 500
    // meanwhile: No, then Yes.
    const std::vector<ModelLine> before = model_;
    model_.resize(size_t(rng_.bounded(1, 3)));
    QVERIFY(writeFile());
    QVERIFY(drive(2));
    model_ = before;
    append(manyLines(int(rng_.bounded(3, 8))));
    QVERIFY(writeFile());
    navigator_->plan = {Answer::of(Mode::Refuse), Answer::withStatus(500)};
    answers_ = {false, true};
    QVERIFY(drive());

    // Another race's log put in its place under the same name, with fewer lines than were sent,
    // then growing; then a third race's log with more lines than the file had. Every line of
    // each goes, from the first.
    const int sentBefore = int(model_.size());
    ++race_;
    model_.clear();
    append({lineFor()});
    append(manyLines(std::max(1, sentBefore - int(rng_.bounded(2, 6)))));
    QVERIFY(writeFile());
    navigator_->plan = {Answer::slow(20), Answer::withStatus(503)};
    QVERIFY(drive());
    append(manyLines(int(rng_.bounded(2, 8))));
    QVERIFY(writeFile());
    QVERIFY(drive());
    const int linesThen = int(model_.size());
    ++race_;
    model_.clear();
    append({lineFor()});
    append(manyLines(linesThen + int(rng_.bounded(1, 6))));
    QVERIFY(writeFile());
    QVERIFY(drive());

    // More lines, and the operator chooses the file again between two of them, and goes on
    // after what was delivered.
    append({reportLine(), reportLine(), reportLine()});
    append(manyLines(int(rng_.bounded(1, 7))));
    QVERIFY(writeFile());
    pumps = int(rng_.bounded(1, 4));
    int inHand = -1, cursorThen = -1;
    waiter_.onPump = [&] {
        if (--pumps != 0) return;
        if (navigator_->lastFailed) ++actsOnFailure_;
        cursorThen = follower_->nextLine();
        // The line in hand: delivered, or failed with the prompt still to come.
        const QByteArray sent = withoutStamp(QByteArray::fromStdString(navigator_->last));
        for (size_t i = 0; i < model_.size(); ++i)
            if (model_[i].text == sent) inHand = int(i);
        chooseFile();
    };
    navigator_->plan = {Answer::slow(15), Answer::withStatus(500), Answer::of(Mode::Refuse)};
    QVERIFY(drive());
    waiter_.onPump = nullptr;
    QVERIFY2(inHand >= 0, "the file was not chosen again between two lines");
    QCOMPARE(cursorThen, inHand);

    // What the server answered with 2xx, less what our client gave up on.
    std::set<QByteArray> gaveUp;
    for (const std::string& url : navigator_->failed)
        gaveUp.insert(QByteArray::fromStdString(url).mid(authority_.size()));
    QList<QByteArray> received;
    for (const LoopbackHttpServer::Request& request : server_->takeRequests()) {
        if (!request.answered || request.answerStatus < 200 || request.answerStatus > 299) continue;
        const QByteArray target = QByteArray::fromPercentEncoding(request.target);
        if (gaveUp.count(target)) continue;
        received << withoutStamp(target);
    }
    std::map<QByteArray, int> counts;
    for (const QByteArray& line : received) ++counts[authority_ + line];
    int lost = 0, repeated = 0, stray = 0;
    for (const QByteArray& line : expected_)
        if (!counts.count(line)) ++lost;
    for (const auto& [line, count] : counts) {
        repeated += count - 1;
        if (!expected_.count(line) && !mayArrive_.count(line)) ++stray;
    }

    const int faults = int(navigator_->failed.size());
    totalLines_ += qint64(expected_.size());
    totalFaults_ += faults;
    totalLost_ += lost;
    totalRepeated_ += repeated;

    QCOMPARE(lost, 0);
    QCOMPARE(repeated, 0);
    QCOMPARE(stray, 0);
    // Every failed send asked the operator, unless an act of the operator's came first; the send
    // log echoes exactly the confirmed sends, a long line cut as the window shows it.
    QCOMPARE(prompts_ + actsOnFailure_, faults);
    std::vector<std::string> shown;
    for (const std::string& url : navigator_->delivered) shown.push_back(cutLongLines(url));
    QCOMPARE(view_.sendLog, shown);
    QVERIFY2(view_.rawLog == cutLongLines(fileBytes().toStdString()),
             "the raw log view differs from the file");
}

void TestFaultRun::cleanupTestCase() {
    std::printf("lines %lld, faults %lld, restarts %lld, lost %lld, repeated %lld\n", totalLines_,
                totalFaults_, totalRestarts_, totalLost_, totalRepeated_);
    std::fflush(stdout);
    follower_.reset();
}

QTEST_GUILESS_MAIN(TestFaultRun)
#include "tst_fault_run.moc"
