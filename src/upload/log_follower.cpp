#include "upload/log_follower.h"

#include <QScopeGuard>
#include <algorithm>
#include <exception>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "platform/user_formats.h"
#include "upload/follow_checkpoint.h"
#include "upload/follower_view.h"
#include "upload/line_fingerprint.h"
#include "upload/log_line_fields.h"
#include "upload/log_lines.h"
#include "upload/log_watch.h"
#include "upload/shown_line_cut.h"
#include "upload/summary_line.h"

namespace sokuho {

const std::string& captionStartSending() {
    static const std::string caption = text::cp932("速報データ送信開始");
    return caption;
}

const std::string& captionSending() {
    static const std::string caption = text::cp932("速報データ送信中");
    return caption;
}

namespace {

bool endsWithBreak(const QByteArray& text) {
    return !text.isEmpty() && (text.back() == '\n' || text.back() == '\r');
}

const QString& questionCaption() {
    static const QString caption = QStringLiteral("確認してください。");
    return caption;
}

}  // namespace

LogFollower::LogFollower(FollowerView& view, const Services& services)
    : view_(view), services_(services) {}

void LogFollower::startStop() {
    if (shutDown_) return;
    if (ticking_) interrupted_ = true;
    if (view_.startCaption() == captionSending()) {
        view_.disarmTimer();
        view_.setStartButton(captionStartSending(), ButtonFace::BtnFace, false);
    } else {
        view_.armTimer();
        view_.setStartButton(captionSending(), ButtonFace::Yellow, false);
    }
}

void LogFollower::stopAndReset() {
    if (ticking_) interrupted_ = true;
    view_.setLogFilePath(std::string());
    view_.setStartButton(std::string(), ButtonFace::BtnFace, true);
    view_.disarmTimer();
}

void LogFollower::followFile(const QString& localPath) {
    if (ticking_) interrupted_ = true;
    saveMemory();
    ++fileChoices_;
    followedLocal_ = localPath;
    followedShown_ = text::fromUnicode(localPath);
    view_.setLogFilePath(followedShown_);
    nextLine_ = 0;
    delivered_.clear();
    memoryPath_ = localPath;
    memoryUnsaved_ = false;
    saveFailureSaid_ = false;
    rescan_ = true;
    statPath_.clear();
    view_.setStartButton(captionStartSending(), ButtonFace::BtnFace, false);
}

void LogFollower::offerResume(const QByteArray& content) {
    if (shutDown_ || memoryPath_.isEmpty()) return;
    const std::optional<FollowCheckpoint> checkpoint = loadCheckpoint(memoryPath_);
    if (!checkpoint) return;
    DeliveredLines before;
    before.assign(checkpoint->fingerprints);
    const std::vector<std::string_view> lines =
        splitLines(std::string_view(content.constData(), static_cast<size_t>(content.size())));
    const std::size_t matching = before.matchingPrefix(lines);
    if (matching == 0) return;

    const QString question =
        QStringLiteral("前回は %1 行まで送信済みです。続きから送信しますか？").arg(matching);
    if (!services_.dialogs.askYesNo(question, questionCaption())) return;

    before.keepFirst(matching);
    delivered_ = std::move(before);
    nextLine_ = static_cast<std::int32_t>(matching);
    rescan_ = true;
    view_.setCursorText(std::to_string(nextLine_));
    if (!checkpoint->learnedUrl.empty()) learnBaseUrl(checkpoint->learnedUrl);
}

void LogFollower::fileChanged() {
    changeNoticed_ = true;
    // Armed is the one state that waits for a tick: stopped and halted wait for the operator.
    if (ticking_ || shutDown_ || !view_.timerArmed()) return;
    tick();
}

void LogFollower::shutDown() {
    if (ticking_) interrupted_ = true;
    shutDown_ = true;
    view_.disarmTimer();
    saveMemory();
}

QString LogFollower::followedPath(const std::string& shown) const {
    return shown == followedShown_ ? followedLocal_ : text::toUnicode(shown);
}

// A line takes a second or more at the protocol's pace, so this writes after every delivered line;
// only a catch-up without pauses (a benchmark, a test) would otherwise write the whole memory
// for each of thousands of lines. What waits is written when the tick ends.
void LogFollower::saveMemorySoon() {
    memoryUnsaved_ = true;
    if (!lastSave_.isValid() || lastSave_.msecsTo(services_.clock.now()) >= 250) saveMemory();
}

void LogFollower::saveMemory() {
    if (!memoryUnsaved_ || memoryPath_.isEmpty()) return;
    lastSave_ = services_.clock.now();
    const std::optional<QString> failure =
        saveCheckpoint({memoryPath_, delivered_.fingerprints(), logBaseUrl_});
    if (!failure) {
        memoryUnsaved_ = false;
        saveFailureSaid_ = false;
        return;
    }
    // The follow goes on: the memory still holds in this run, only a restart would lose it.
    // Said once, not after every line, until a save succeeds again.
    if (saveFailureSaid_) return;
    saveFailureSaid_ = true;
    view_.appendSendLog(text::fromUnicode(
        QStringLiteral("送信済みの行の記録を保存できません（%1）").arg(*failure)));
}

std::size_t LogFollower::sendableCount(bool endsWithBreakNow) {
    if (lines_.empty()) return 0;
    const std::size_t last = lines_.size() - 1;
    if (sendLastLineAfterS_ <= 0) return last;

    // The timing application may still be writing the last line, so it normally waits for a
    // successor. One that is complete and has stood unchanged long enough is finished: the
    // race's last result would otherwise wait for the next run's first line.
    const QDateTime now = services_.clock.now();
    const std::uint64_t fingerprint = lineFingerprint(lines_[last]);
    if (!lastLineSince_.isValid() || lastLineIndex_ != last ||
        lastLineFingerprint_ != fingerprint) {
        lastLineIndex_ = last;
        lastLineFingerprint_ = fingerprint;
        lastLineSince_ = now;
    }
    if (!endsWithBreakNow) {
        lastLineSince_ = now;  // unfinished: its time counts from its break
        return last;
    }
    return lastLineSince_.msecsTo(now) >= qint64(sendLastLineAfterS_) * 1000 ? last + 1 : last;
}

void LogFollower::tick() {
    if (ticking_ || shutDown_) return;
    ticking_ = true;
    interrupted_ = false;
    const auto endOfTick = qScopeGuard([this] { ticking_ = false; });
    runTick();
    saveMemory();
}

// The change time moves with every write and no program can set it back, so a change that keeps
// the stamp comes within the time stamps' resolution of the change that set it: 2 s at the
// coarsest (FAT). A comparison that finds the file as read 2 s or more after the stamp was first
// seen therefore leaves nothing for the next ones to find while the stamp stays; from then on
// every 120th tick compares (a minute), for file systems that keep no change time. Stamps that
// a network file system shows may be old, so there every 10th tick goes on comparing.
void LogFollower::settleStamp() {
    constexpr qint64 kCoarsestStampMs = 2000;
    if (!stampSettled_ && statLocal_ &&
        statSince_.msecsTo(services_.clock.now()) >= kCoarsestStampMs)
        stampSettled_ = true;
}

void LogFollower::runTick() {
    view_.disarmTimer();

    QByteArray content;
    const std::string shown = view_.logFilePath();
    const QString path = shown.empty() ? QString() : followedPath(shown);
    bool fresh = !shown.empty();  // read by this tick
    bool asSplit = false;         // content is the last split text itself, no read taken
    if (watch_) watch_->watch(path);
    if (!shown.empty()) {
        // Taken before the read: a change that comes during it shows in the next tick's look.
        const std::optional<FileStamp> stamp = stamps_(path);
        // A rewrite of the same size within the time stamp's resolution looks unchanged; a
        // comparison with the last read finds it (only a difference makes it read the file
        // whole), every 10th tick until the stamp has settled.
        const bool looksUnchanged =
            !changeNoticed_ && stamp && path == statPath_ && stamp == statStamp_;
        const bool due = readsSkipped_ >= (stampSettled_ ? 119 : 9);
        if (looksUnchanged && due) ++reads_;
        if (looksUnchanged && (!due || logFileHolds(path, splitText_))) {
            if (due) settleStamp();
            readsSkipped_ = due ? 0 : readsSkipped_ + 1;
            content = splitText_;
            fresh = false;
            asSplit = true;
        } else {
            changeNoticed_ = false;
            std::optional<QByteArray> read = readLogFile(path);
            if (!read) {
                // Usually the timing application holds the file for a moment: try again next
                // tick.
                statPath_.clear();
                view_.armTimer();
                return;
            }
            if (!looksUnchanged) ++reads_;  // else counted above
            readsSkipped_ = 0;
            statPath_ = path;
            statStamp_ = stamp;
            statSince_ = services_.clock.now();
            statLocal_ = onLocalFileSystem(path);
            stampSettled_ = false;
            content = std::move(*read);
        }
    }

    // The lines depend on the bytes alone: a read equal to the one split before (the usual
    // tick, with nothing new) keeps those lines, and shares their buffer, so that the raw log
    // below sees the very bytes it holds and needs no second comparison. A skipped read is
    // that buffer already: comparing it with itself would cost a pass over the whole file.
    const bool changed = !asSplit && content != splitText_;
    std::size_t compareFrom = static_cast<std::size_t>(nextLine_);
    if (!changed) {
        content = splitText_;
        compareFrom = std::min(compareFrom, lastSendable_);
    } else {
        // Lines that the last read held whole are the same bytes now and were compared then;
        // only the last of them may have grown. Any other change is compared from the start.
        if (!lines_.empty() && content.startsWith(splitText_))
            compareFrom = std::min(compareFrom, lines_.size() - 1);
        else
            rescan_ = true;
        splitText_ = content;
        splitLines(std::string_view(splitText_.constData(), static_cast<size_t>(splitText_.size())),
                   lines_);
    }
    // The window is repainted at once so that what the file now holds shows before the
    // pauses of the sends; a read that found nothing new has nothing new to show.
    if (fresh && rawLog_.update(content, view_) != RawLogTracker::Change::Unchanged)
        view_.repaintNow();

    // The last line may still be being written; it is sent once a line follows it.
    sendable_ = sendableCount(endsWithBreak(content));
    if (rescan_ || changed || sendable_ != lastSendable_) {
        nextLine_ = static_cast<std::int32_t>(
            delivered_.nextDue(lines_, sendable_, rescan_ ? 0 : compareFrom));
        rescan_ = false;
    }
    lastSendable_ = sendable_;
    view_.setCursorText(std::to_string(nextLine_));

    while (sendable_ > static_cast<std::size_t>(nextLine_)) {
        if (!handleLine(static_cast<std::size_t>(nextLine_))) return;
    }
    view_.armTimer();
}

void LogFollower::moveToNextDue(std::size_t after) {
    nextLine_ = static_cast<std::int32_t>(delivered_.nextDue(lines_, sendable_, after + 1));
    view_.setCursorText(std::to_string(nextLine_));
}

void LogFollower::passOver(std::size_t index) {
    delivered_.record(index, lines_[index]);
    memoryUnsaved_ = true;
    moveToNextDue(index);
}

void LogFollower::learnBaseUrl(std::string_view url) {
    if (!logBaseUrl_.empty()) return;
    if (view_.baseUrlFieldText() != url) {
        view_.setBaseUrlField(std::string(url));
        logBaseUrl_ = std::string(url);
    }
}

bool LogFollower::handleLine(std::size_t index) {
    const std::string_view line = lines_[index];
    // An empty line can never be delivered and would hold the follower on the retry prompt
    // for good; it carries no race code or run either, so it is passed over without a pause.
    if (text::isBlankLine(line)) {
        passOver(index);
        return true;
    }

    view_.setRaceCode(log_line::raceCode(line));

    if (text::pos("run=1", line) > 0)
        view_.selectRun(0);
    else if (text::pos("run=2", line) > 0)
        view_.selectRun(1);

    if (logBaseUrl_.empty()) {
        // The script name and the byte after it, the "?" that begins the query.
        if (const int q = text::pos("pravelon.php", line); q > 0)
            learnBaseUrl(text::copy(line, 1, q + 12));
    }

    std::string report(line);
    report += "&send=";
    report += longTime(services_.clock.now());

    if (text::pos("NEXTSTN", report) > 0) services_.waiter.wait(1000);

    try {
        services_.navigator.navigate(report);
    } catch (const std::exception& failure) {
        const Error* error = dynamic_cast<const Error*>(&failure);
        const QString reason = QString::fromUtf8(failure.what());
        // Only the operator can mend this (a certificate that does not verify): the reason stays
        // on the send log after the question has gone.
        if (error && error->needsMending())
            view_.appendSendLog(cutLongLines(
                text::fromUnicode(QStringLiteral("送信に失敗しました（%1）: ").arg(reason)) +
                std::string(line)));
        // What the operator did while the request was under way comes first: a close is given
        // to the program as input, which waits for a pump, and a question box would swallow it.
        if (!shutDown_ && !interrupted_) services_.waiter.pumpEvents();
        // Closing, stopped or another file chosen: no question; the line stays due, and after a
        // close it is tried again after a restart.
        if (shutDown_ || interrupted_) return false;
        if (error && error->retryFutile()) {
            // No retry can mend this line: the operator may pass it over instead of holding
            // every later result behind it.
            const QString question =
                QStringLiteral("この行は送信できません（%1）。この行を飛ばして次へ進みますか？")
                    .arg(reason);
            if (!services_.dialogs.askYesNo(question, questionCaption(), false)) return false;
            view_.appendSendLog(cutLongLines(
                text::fromUnicode(
                    QStringLiteral("送信できない行を飛ばしました（%1）: ").arg(reason)) +
                std::string(line)));
            passOver(index);
            saveMemorySoon();
            return true;
        }
        // The cursor stays on the line, so the retry sends it again with a fresh stamp.
        static const QString question = QStringLiteral("送信に失敗しました、リトライしますか？");
        if (services_.dialogs.askYesNo(question, questionCaption())) view_.armTimer();
        return false;
    }
    // Delivered: remembered at once, so that a close or a crash from here on cannot send it
    // twice after a restart.
    delivered_.record(index, line);
    saveMemorySoon();
    view_.appendSendLog(cutLongLines(report));
    services_.waiter.wait(500);

    const std::uint64_t choicesBefore = fileChoices_;
    // The operator may stop the follower, close the window or choose another file here; the
    // line in hand is still finished, then the tick ends.
    services_.waiter.pumpEvents();

    if (std::optional<std::string> summary = summaryLine(line))
        view_.appendSummary(cutLongLines(*summary));
    services_.waiter.wait(500);

    // After a new file was chosen the cursor already points at that file's first line.
    if (fileChoices_ != choicesBefore) return false;
    moveToNextDue(index);
    return !interrupted_;
}

}  // namespace sokuho
