#pragma once
// The log follower: while a race runs it re-reads the chosen web log file each timer tick and
// sends every line that has a successor (the last line may still be being written), paced, to
// the report server. The window forwards CuteButton1Click to startStop() and Timer1Timer to
// tick(); the line cursor NextLine and the learned LogBaseURL live here.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "upload/raw_log_tracker.h"

namespace sokuho {

class FollowerView;

// The start button's captions, which are also the follower's state flag (CP932).
const std::string& captionStartSending();  // "速報データ送信開始"
const std::string& captionSending();       // "速報データ送信中"

class LogFollower {
public:
    LogFollower(FollowerView& view, const Services& services);
    LogFollower(const LogFollower&) = delete;
    LogFollower& operator=(const LogFollower&) = delete;

    // CuteButton1Click: stops when the caption says it is sending, otherwise starts.
    void startStop();

    // Timer1Timer: one tick. A tick never runs inside another: a call while one runs (from the
    // event pump between two lines) is ignored, and the running tick re-arms the timer itself.
    void tick();

    // The index of the next line to send, i.e. the number of lines of the file already sent.
    std::int32_t nextLine() const { return nextLine_; }
    // The status script URL learned from the log; empty until learned, then never cleared.
    const std::string& logBaseUrl() const { return logBaseUrl_; }
    bool ticking() const { return ticking_; }

    // Used by the file selection. stopAndReset empties the file field and the start button and
    // disarms the timer; followFile makes `localPath` the followed file from its first line on
    // and shows it in the file field. Either, during a tick, ends that tick after its line.
    void stopAndReset();
    void followFile(const QString& localPath);

private:
    // Sends lines_[nextLine_] and everything that belongs to it. False when the tick must end
    // here (a failed send, or the operator stopped or changed the file meanwhile).
    bool handleLine(std::string_view line);
    void advance();
    QString followedPath(const std::string& shown) const;

    FollowerView& view_;
    Services services_;
    std::int32_t nextLine_ = 0;
    std::string logBaseUrl_;

    // The dialog hands over a local path; it is kept as given, because its display form in
    // the file field (CP932) cannot carry every character a folder name may hold.
    QString followedLocal_;
    std::string followedShown_;

    bool ticking_ = false;
    bool interrupted_ = false;  // a stop or a file choice happened during the running tick
    std::uint64_t fileChoices_ = 0;
    // The last read that was cut into lines, and its lines (the last one included) as views
    // into it; both are kept while the reads stay the same.
    QByteArray splitText_;
    std::vector<std::string_view> lines_;
    RawLogTracker rawLog_;
};

}  // namespace sokuho
