#pragma once
// The log follower: while a race runs it re-reads the chosen web log file each timer tick and
// sends every line that has a successor (the last line may still be being written), paced, to
// the report server. The window forwards CuteButton1Click to startStop() and Timer1Timer to
// tick(); the line cursor NextLine and the learned LogBaseURL live here.
//
// It drives three parts: the log reader (whether a tick reads the file, or finds it as it was),
// the last-line hold (whether the last line may go yet), and the follow memory (what reached the
// server, by line and on disk), from which it takes the cursor: the next line due.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "upload/follow_memory.h"
#include "upload/last_line_hold.h"
#include "upload/log_reader.h"
#include "upload/raw_log_tracker.h"

namespace sokuho {

class FollowerView;
class LogWatch;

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

    // After followFile: when the leading lines of `content` (the chosen file as just read) were
    // delivered before, per the file's checkpoint, asks whether to go on after them. Yes sets
    // the cursor there; No, or nothing to go on from, leaves it at line 0.
    void offerResume(const QByteArray& content);

    // Seconds a last line that ends in a line break must stay unchanged before it is sent
    // without waiting for a successor; 0 (the default) holds it until a line follows.
    void setSendLastLineAfter(int seconds) { hold_.setReleaseAfter(seconds); }
    int sendLastLineAfter() const { return hold_.releaseAfter(); }

    // The watch on the followed file: it is given the path at every tick, and its change notices
    // come to fileChanged(). Without one the timer alone drives the follow.
    void setWatch(LogWatch* watch) { watch_ = watch; }
    // A change notice: while the follower waits for its timer, a tick starts at once; during a
    // tick, or while stopped or halted, none does, but the next tick reads the file.
    void fileChanged();
    // The raw log view has just been shown: it gets the text of the last read, which it was
    // not given while hidden.
    void rawLogViewShown() { rawLog_.viewShown(view_); }
    // How many times the file was read or compared with the last read: a timer tick that finds
    // it unchanged (same stamp, no change notice) skips the read (see LogReader).
    std::uint64_t reads() const { return reader_.reads(); }
    // Where the follower looks at its file; tests stand in file systems with coarse stamps.
    void setStampSource(LogReader::StampSource source) {
        reader_.setStampSource(std::move(source));
    }

    // The program is closing: a running tick ends after the line in hand, the memory is on
    // disk, and no tick, timer or send follows.
    void shutDown();
    bool isShutDown() const { return shutDown_; }

private:
    void runTick();
    // Cuts the text of the reader's last look into lines_, when it changed, and tells from which
    // line on the memory must be compared with them.
    std::size_t cutLines(bool changed);
    // Sends lines_[index] and everything that belongs to it. False when the tick must end here
    // (a failed send, or the operator stopped, closed or changed the file meanwhile).
    bool handleLine(std::size_t index);
    // Keeps the race code and run of the manual report pages in step with the line, and learns
    // the status script URL from it.
    void takeFields(std::string_view line);
    void learnBaseUrl(std::string_view url);
    // After a failed send of lines_[index]: whether the tick goes on (the operator passed the
    // line over).
    bool afterFailedSend(std::size_t index, const std::exception& failure);
    // After lines_[index] was delivered as `report`: the echo, the summary and the pauses around
    // the pump of the window's events. Whether the tick goes on.
    bool afterDelivery(std::size_t index, const std::string& report);
    // Passes over a line that is never to be sent (blank, or skipped by the operator).
    void passOver(std::size_t index);
    void moveToNextDue(std::size_t after);
    void saveMemory();
    void saveMemorySoon();
    void tellSaveFailure(const std::optional<QString>& failure);
    QString followedPath(const std::string& shown) const;

    FollowerView& view_;
    Services services_;
    std::int32_t nextLine_ = 0;
    std::string logBaseUrl_;

    // The dialog hands over a local path; it is kept as given, because its display form in
    // the file field (CP932) cannot carry every character a folder name may hold.
    QString followedLocal_;
    std::string followedShown_;

    LogReader reader_{services_.clock};
    LastLineHold hold_{services_.clock};
    FollowMemory memory_{services_.clock};
    LogWatch* watch_ = nullptr;

    bool rescan_ = true;        // the memory or the file changed: compare from the first line
    std::size_t sendable_ = 0;  // of the last read: the lines that may go
    std::size_t lastSendable_ = 0;

    bool shutDown_ = false;
    bool ticking_ = false;
    bool interrupted_ = false;  // a stop or a file choice happened during the running tick
    std::uint64_t fileChoices_ = 0;
    // The text the lines were last cut from (the reader's, shared), and its lines (the last one
    // included) as views into it; both are kept while the reads stay the same.
    QByteArray splitText_;
    std::vector<std::string_view> lines_;
    RawLogTracker rawLog_;
};

}  // namespace sokuho
