#pragma once
// The log follower: while a race runs it re-reads the chosen web log file each timer tick and
// sends every line that has a successor (the last line may still be being written), paced, to
// the report server. The window forwards CuteButton1Click to startStop() and Timer1Timer to
// tick(); the line cursor NextLine and the learned LogBaseURL live here.
//
// It remembers what reached the server line by line (DeliveredLines), so a line corrected in
// place or a log replaced under the same name is sent again where it differs and nowhere else,
// and it keeps that memory in a checkpoint after every delivered line, so that choosing the same
// log after a restart can go on where the server's knowledge ends.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stamp.h"
#include "platform/services.h"
#include "upload/delivered_lines.h"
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
    void setSendLastLineAfter(int seconds) { sendLastLineAfterS_ = seconds > 0 ? seconds : 0; }
    int sendLastLineAfter() const { return sendLastLineAfterS_; }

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
    // it unchanged (same stamp, no change notice) skips the read, but every 10th one compares,
    // and every 120th once the stamp has settled (see settleStamp()).
    std::uint64_t reads() const { return reads_; }
    // Where the follower looks at its file; tests stand in file systems with coarse stamps.
    using StampSource = std::function<std::optional<FileStamp>(const QString& localPath)>;
    void setStampSource(StampSource source) { stamps_ = std::move(source); }

    // The program is closing: a running tick ends after the line in hand, the memory is on
    // disk, and no tick, timer or send follows.
    void shutDown();
    bool isShutDown() const { return shutDown_; }

private:
    // Sends lines_[index] and everything that belongs to it. False when the tick must end here
    // (a failed send, or the operator stopped, closed or changed the file meanwhile).
    bool handleLine(std::size_t index);
    // Passes over a line that is never to be sent (blank, or skipped by the operator).
    void passOver(std::size_t index);
    void moveToNextDue(std::size_t after);
    void learnBaseUrl(std::string_view url);
    std::size_t sendableCount(bool endsWithBreak);
    void saveMemory();
    void saveMemorySoon();
    void runTick();
    void settleStamp();
    QString followedPath(const std::string& shown) const;

    FollowerView& view_;
    Services services_;
    std::int32_t nextLine_ = 0;
    std::string logBaseUrl_;

    // The dialog hands over a local path; it is kept as given, because its display form in
    // the file field (CP932) cannot carry every character a folder name may hold.
    QString followedLocal_;
    std::string followedShown_;

    // What reached the server from the followed file, by line, and where it is kept on disk.
    DeliveredLines delivered_;
    QString memoryPath_;
    bool memoryUnsaved_ = false;
    bool saveFailureSaid_ = false;
    QDateTime lastSave_;
    bool rescan_ = true;        // the memory or the file changed: compare from the first line
    std::size_t sendable_ = 0;  // of the last read: the lines that may go
    std::size_t lastSendable_ = 0;

    int sendLastLineAfterS_ = 0;
    // The last line as last seen, and since when it has stood so.
    std::size_t lastLineIndex_ = 0;
    std::uint64_t lastLineFingerprint_ = 0;
    QDateTime lastLineSince_;

    // What the last read found on disk, to tell whether the next tick needs to read at all.
    LogWatch* watch_ = nullptr;
    bool changeNoticed_ = false;
    QString statPath_;
    std::optional<FileStamp> statStamp_;
    QDateTime statSince_;        // when the last read saw statStamp_
    bool statLocal_ = false;     // statPath_ is on a file system of this machine
    bool stampSettled_ = false;  // see settleStamp()
    StampSource stamps_ = fileStamp;
    int readsSkipped_ = 0;
    std::uint64_t reads_ = 0;

    bool shutDown_ = false;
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
