#include "upload/log_follower.h"

#include <QDir>
#include <QScopeGuard>
#include <algorithm>
#include <exception>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "platform/send_failed_message.h"
#include "platform/user_formats.h"
#include "protocol/report_wire.h"
#include "upload/follower_view.h"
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
    // Shown as the system writes paths (C:\ZEFA Apli\... on Windows); the file is read by the
    // path as chosen.
    followedShown_ = text::fromUnicode(QDir::toNativeSeparators(localPath));
    view_.setLogFilePath(followedShown_);
    nextLine_ = 0;
    memory_.start(localPath);
    rescan_ = true;
    reader_.forgetStamp();
    view_.setStartButton(captionStartSending(), ButtonFace::BtnFace, false);
}

void LogFollower::offerResume(const QByteArray& content) {
    if (shutDown_) return;
    std::optional<FollowMemory::Resume> resume = memory_.resumable(content);
    if (!resume) return;
    const std::size_t matching = resume->delivered.size();
    const QString question =
        QStringLiteral("前回は %1 行まで送信済みです。続きから送信しますか？").arg(matching);
    if (!services_.dialogs.askYesNo(question, questionCaption())) return;

    const std::string learnedUrl = std::move(resume->learnedUrl);
    memory_.resume(std::move(*resume));
    nextLine_ = static_cast<std::int32_t>(matching);
    rescan_ = true;
    view_.setCursorText(std::to_string(nextLine_));
    if (!learnedUrl.empty()) learnBaseUrl(learnedUrl);
}

void LogFollower::fileChanged() {
    reader_.noticeChange();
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

void LogFollower::saveMemorySoon() {
    tellSaveFailure(memory_.saveSoon(logBaseUrl_));
}

void LogFollower::saveMemory() {
    tellSaveFailure(memory_.save(logBaseUrl_));
}

void LogFollower::tellSaveFailure(const std::optional<QString>& failure) {
    if (!failure) return;
    view_.appendSendLog(text::fromUnicode(
        QStringLiteral("送信済みの行の記録を保存できません（%1）").arg(*failure)));
}

void LogFollower::tick() {
    if (ticking_ || shutDown_) return;
    ticking_ = true;
    interrupted_ = false;
    const auto endOfTick = qScopeGuard([this] { ticking_ = false; });
    runTick();
    saveMemory();
}

void LogFollower::runTick() {
    view_.disarmTimer();

    const std::string shown = view_.logFilePath();
    const QString path = shown.empty() ? QString() : followedPath(shown);
    if (watch_) watch_->watch(path);
    const LogLook look = reader_.look(path);
    if (!look.readable) {
        // Any other failed read is left for the next tick in silence (the timing application
        // holds the file a moment); a log too large to read stays so until the operator acts.
        if (look.newlyTooLarge)
            view_.appendSendLog(text::fromUnicode(
                QStringLiteral("ログファイルが %1 MB を超えているため読み込めません: %2")
                    .arg(kMostLogFileBytes / (1024 * 1024))
                    .arg(path)));
        view_.armTimer();
        return;
    }
    const std::size_t compareFrom = cutLines(look.changed);
    // The window is repainted at once so that what the file now holds shows before the
    // pauses of the sends; a read that found nothing new has nothing new to show.
    if (look.read && rawLog_.update(splitText_, view_) != RawLogTracker::Change::Unchanged)
        view_.repaintNow();

    sendable_ = hold_.sendable(lines_, endsWithBreak(splitText_));
    if (rescan_ || look.changed || sendable_ != lastSendable_) {
        nextLine_ = static_cast<std::int32_t>(
            memory_.nextDue(lines_, sendable_, rescan_ ? 0 : compareFrom));
        rescan_ = false;
    }
    lastSendable_ = sendable_;
    view_.setCursorText(std::to_string(nextLine_));

    while (sendable_ > static_cast<std::size_t>(nextLine_)) {
        if (!handleLine(static_cast<std::size_t>(nextLine_))) return;
    }
    view_.armTimer();
}

// The lines depend on the bytes alone: a text equal to the one cut before (the usual tick, with
// nothing new) keeps those lines, and shares their buffer, so that the raw log sees the very
// bytes it holds and needs no second comparison.
std::size_t LogFollower::cutLines(bool changed) {
    const std::size_t cursor = static_cast<std::size_t>(nextLine_);
    if (!changed) return std::min(cursor, lastSendable_);
    const QByteArray& text = reader_.text();
    // Lines that the last text held whole are the same bytes now and were compared then; only
    // the last of them may have grown. Any other change is compared from the start.
    std::size_t compareFrom = cursor;
    if (!lines_.empty() && text.startsWith(splitText_))
        compareFrom = std::min(compareFrom, lines_.size() - 1);
    else
        rescan_ = true;
    splitText_ = text;
    splitLines(std::string_view(splitText_.constData(), static_cast<size_t>(splitText_.size())),
               lines_);
    return compareFrom;
}

void LogFollower::moveToNextDue(std::size_t after) {
    nextLine_ = static_cast<std::int32_t>(memory_.nextDue(lines_, sendable_, after + 1));
    view_.setCursorText(std::to_string(nextLine_));
}

void LogFollower::passOver(std::size_t index) {
    memory_.record(index, lines_[index]);
    moveToNextDue(index);
}

void LogFollower::learnBaseUrl(std::string_view url) {
    if (!logBaseUrl_.empty()) return;
    if (view_.baseUrlFieldText() != url) {
        view_.setBaseUrlField(std::string(url));
        logBaseUrl_ = std::string(url);
    }
}

void LogFollower::takeFields(std::string_view line) {
    view_.setRaceCode(log_line::raceCode(line));
    if (const auto run = log_line::runIndex(line)) view_.selectRun(*run);
    if (logBaseUrl_.empty()) {
        if (const auto url = log_line::statusScriptUrl(line)) learnBaseUrl(*url);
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
    takeFields(line);

    const std::string report = wire::withSendStamp(line, longTime(services_.clock.now()));
    if (log_line::announcesNextStarter(report)) services_.waiter.wait(1000);
    try {
        services_.navigator.navigate(report);
    } catch (const std::exception& failure) {
        return afterFailedSend(index, failure);
    }
    return afterDelivery(index, report);
}

bool LogFollower::afterFailedSend(std::size_t index, const std::exception& failure) {
    const std::string_view line = lines_[index];
    const Error* error = dynamic_cast<const Error*>(&failure);
    const QString reason = QString::fromUtf8(failure.what());
    // Only the operator can mend this (a certificate that does not verify): the reason stays
    // on the send log after the question has gone.
    if (error && error->needsMending())
        view_.appendSendLog(cutLongLines(
            text::fromUnicode(QStringLiteral("送信に失敗しました（%1）: ").arg(reason)) +
            std::string(line)));
    // Closing, stopped or another file chosen, before the send failed or while it was under
    // way: no question; the line stays due, and after a close it is tried again after a
    // restart.
    if (shutDown_ || interrupted_) return false;
    if (!mayTellOfFailedSend(services_) || shutDown_ || interrupted_) return false;
    if (!error || !error->retryFutile()) {
        // The cursor stays on the line, so the retry sends it again with a fresh stamp.
        static const QString question = QStringLiteral("送信に失敗しました、リトライしますか？");
        if (services_.dialogs.askYesNo(question, questionCaption())) view_.armTimer();
        return false;
    }
    // No retry can mend this line: the operator may pass it over instead of holding every later
    // result behind it.
    const QString question =
        QStringLiteral("この行は送信できません（%1）。この行を飛ばして次へ進みますか？")
            .arg(reason);
    if (!services_.dialogs.askYesNo(question, questionCaption(), false)) return false;
    view_.appendSendLog(cutLongLines(
        text::fromUnicode(QStringLiteral("送信できない行を飛ばしました（%1）: ").arg(reason)) +
        std::string(line)));
    passOver(index);
    saveMemorySoon();
    return true;
}

bool LogFollower::afterDelivery(std::size_t index, const std::string& report) {
    const std::string_view line = lines_[index];
    // Remembered at once, so that a close or a crash from here on cannot send it twice after a
    // restart.
    memory_.record(index, line);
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
