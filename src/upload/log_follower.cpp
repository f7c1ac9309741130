#include "upload/log_follower.h"

#include <QScopeGuard>
#include <exception>

#include "platform/cp932_text.h"
#include "platform/user_formats.h"
#include "upload/follower_view.h"
#include "upload/log_lines.h"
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

bool isBlank(std::string_view line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

}  // namespace

LogFollower::LogFollower(FollowerView& view, const Services& services)
    : view_(view), services_(services) {}

void LogFollower::startStop() {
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
    ++fileChoices_;
    followedLocal_ = localPath;
    followedShown_ = text::fromUnicode(localPath);
    view_.setLogFilePath(followedShown_);
    nextLine_ = 0;
    view_.setStartButton(captionStartSending(), ButtonFace::BtnFace, false);
}

QString LogFollower::followedPath(const std::string& shown) const {
    return shown == followedShown_ ? followedLocal_ : text::toUnicode(shown);
}

void LogFollower::tick() {
    if (ticking_) return;
    ticking_ = true;
    interrupted_ = false;
    const auto endOfTick = qScopeGuard([this] { ticking_ = false; });

    view_.disarmTimer();

    QByteArray content;
    const std::string shown = view_.logFilePath();
    if (!shown.empty()) {
        std::optional<QByteArray> read = readLogFile(followedPath(shown));
        if (!read) {
            // Usually the timing application holds the file for a moment: try again next tick.
            view_.armTimer();
            return;
        }
        content = std::move(*read);
    }

    // The lines depend on the bytes alone: a read equal to the one split before (the usual
    // tick, with nothing new) keeps those lines, and shares their buffer, so that the raw log
    // below sees the very bytes it holds and needs no second comparison.
    if (content == splitText_) {
        content = splitText_;
    } else {
        splitText_ = content;
        splitLines(std::string_view(splitText_.constData(), static_cast<size_t>(splitText_.size())),
                   lines_);
    }
    if (!shown.empty()) {
        rawLog_.update(content, view_);
        view_.repaintNow();
    }

    // The last line may still be being written; it is sent once a line follows it.
    const std::int64_t sendable = lines_.empty() ? 0 : static_cast<std::int64_t>(lines_.size()) - 1;
    view_.setCursorText(std::to_string(nextLine_));

    while (sendable > nextLine_) {
        if (!handleLine(lines_[static_cast<size_t>(nextLine_)])) return;
    }
    view_.armTimer();
}

void LogFollower::advance() {
    ++nextLine_;
    view_.setCursorText(std::to_string(nextLine_));
}

bool LogFollower::handleLine(std::string_view line) {
    // An empty line can never be delivered and would hold the follower on the retry prompt
    // for good; it carries no race code or run either, so it is passed over without a pause.
    if (isBlank(line)) {
        advance();
        return true;
    }

    const int p = text::pos("tcode=", line);
    view_.setRaceCode(text::copy(line, p + 6, 12));

    if (text::pos("run=1", line) > 0)
        view_.selectRun(0);
    else if (text::pos("run=2", line) > 0)
        view_.selectRun(1);

    if (logBaseUrl_.empty()) {
        if (const int q = text::pos("pravelon.php", line); q > 0) {
            // The script name and the byte after it, the "?" that begins the query.
            std::string url = text::copy(line, 1, q + 12);
            if (view_.baseUrlFieldText() != url) {
                view_.setBaseUrlField(url);
                logBaseUrl_ = std::move(url);
            }
        }
    }

    std::string report(line);
    report += "&send=";
    report += longTime(services_.clock.now());

    if (text::pos("NEXTSTN", report) > 0) services_.waiter.wait(1000);

    try {
        services_.navigator.navigate(report);
    } catch (const std::exception&) {
        // The cursor stays on the line, so the retry sends it again with a fresh stamp.
        static const QString question = QStringLiteral("送信に失敗しました、リトライしますか？");
        static const QString caption = QStringLiteral("確認してください。");
        if (services_.dialogs.askYesNo(question, caption)) view_.armTimer();
        return false;
    }
    view_.appendSendLog(report);
    services_.waiter.wait(500);

    const std::uint64_t choicesBefore = fileChoices_;
    // The operator may stop the follower or choose another file here; the line in hand is
    // still finished, then the tick ends.
    services_.waiter.pumpEvents();

    if (std::optional<std::string> summary = summaryLine(line)) view_.appendSummary(*summary);
    services_.waiter.wait(500);

    // After a new file was chosen the cursor already points at that file's first line.
    if (fileChoices_ != choicesBefore) return false;
    advance();
    return !interrupted_;
}

}  // namespace sokuho
