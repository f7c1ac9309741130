#pragma once
// The log file choice and the log follower, over the upload page's controls. The follower's
// logic lives in the core; this part is its view: it reads and writes the upload page, the send
// log and the fields of the manual pages that the follower keeps in step with the log.

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "upload/follower_view.h"
#include "upload/log_follower.h"
#include "upload/log_watch.h"

class EditField;
class MemoField;
class QTimer;
class QWidget;
class RadioGroup;
class TCuteButton;

// What the upload part drives, handed over by the window.
struct UploadControls {
    RadioGroup* category;       // RGcate
    EditField* logFile;         // Edit1
    TCuteButton* startButton;   // CuteButton1
    QTimer* timer;              // Timer1
    MemoField* rawLog;          // Memlog
    EditField* cursor;          // Edit2
    EditField* raceCode;        // Edit4
    EditField* reportRaceCode;  // Edit7, kept in step with Edit4
    RadioGroup* run;            // RGrun2
    EditField* baseUrl;         // Edurl
    EditField* directUrl;       // Edit5
    MemoField* sendLog;         // Memo1
    MemoField* summaries;       // Memlog2
    QWidget* window;            // painted at once when the follower asks
};

class WindowUpload final : public QObject, public sokuho::FollowerView {
public:
    WindowUpload(const UploadControls& controls, sokuho::Services& services);
    ~WindowUpload() override;

    // The window's NextLine and LogBaseURL: the follower holds them.
    std::int32_t nextLine() const { return follower_.nextLine(); }
    const std::string& logBaseUrl() const { return follower_.logBaseUrl(); }

    // [Follow] SendLastLineAfter, read at show and written at close by the window.
    void setSendLastLineAfter(int seconds) { follower_.setSendLastLineAfter(seconds); }
    int sendLastLineAfter() const { return follower_.sendLastLineAfter(); }
    // The window closed: the follow ends after the line in hand and never starts again, and
    // then the program ends, not before, so that line is delivered and remembered whole.
    void endWithProgram();

    // FollowerView over the controls; texts cross between CP932 and Unicode here.
    int categoryIndex() const override;
    std::string logFilePath() const override;
    void setLogFilePath(const std::string& path) override;
    std::string startCaption() const override;
    void setStartButton(const std::string& caption, sokuho::ButtonFace face,
                        bool blackFont) override;
    void armTimer() override;
    void disarmTimer() override;
    bool timerArmed() const override;
    void setRawLog(std::string_view wholeText) override;
    void appendRawLog(std::string_view tail) override;
    bool rawLogShown() const override;
    void setCursorText(const std::string& text) override;
    void setRaceCode(const std::string& code) override;
    void selectRun(int index) override;
    std::string baseUrlFieldText() const override;
    void setBaseUrlField(const std::string& url) override;
    void setDirectUrlField(const std::string& url) override;
    void appendSendLog(const std::string& url) override;
    void appendSummary(const std::string& line) override;
    void repaintNow() override;

protected:
    // Memlog shown: it catches up with the file, which it was not given while hidden.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A double click on the file field (Edit1), the start button (CuteButton1) and the
    // follower's tick (Timer1).
    void chooseLogFile();
    void startOrStop();
    void tick();
    void fileChanged();
    void afterTick();

    const UploadControls c_;
    sokuho::Services& services_;
    sokuho::LogFollower follower_;  // after c_ and services_, which it is made from
    bool quitAfterTick_ = false;
    // The file field's text and its bytes: asked for at every tick, changed when a file is
    // chosen or typed.
    mutable QString logFileShown_;
    mutable std::string logFileBytes_;
    // Wakes the follower when its file changes; after follower_, which it calls.
    sokuho::FileSystemLogWatch watch_;
};
