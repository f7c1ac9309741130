#pragma once
// The log file choice and the log follower, over the window's controls. The follower's logic
// lives in the core; this part is its view: it reads and writes the upload page's controls, the
// send log and the fields of the manual pages that the follower keeps in step with the log.

#include <QObject>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services.h"
#include "upload/follower_view.h"
#include "upload/log_follower.h"
#include "upload/log_watch.h"

class TFwebmain;

class WindowUpload final : public sokuho::FollowerView {
public:
    WindowUpload(TFwebmain& window, sokuho::Services& services);
    ~WindowUpload() override;
    WindowUpload(const WindowUpload&) = delete;
    WindowUpload& operator=(const WindowUpload&) = delete;

    void Edit1DblClick();
    void CuteButton1Click();
    void Timer1Timer();

    // The window's NextLine and LogBaseURL: the follower holds them.
    std::int32_t nextLine() const { return follower_.nextLine(); }
    const std::string& logBaseUrl() const { return follower_.logBaseUrl(); }
    const sokuho::LogFollower& follower() const { return follower_; }
    void setSendLastLineAfter(int seconds) { follower_.setSendLastLineAfter(seconds); }
    // The window closed: the follow ends after the line in hand and never starts again, and
    // then the program ends, not before, so that line is delivered and remembered whole.
    void endWithProgram();

private:
    void fileChanged();
    void afterTick();

public:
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
    void setCursorText(const std::string& text) override;
    void setRaceCode(const std::string& code) override;
    void selectRun(int index) override;
    std::string urlFieldText() const override;
    void setUrlField(const std::string& url) override;
    void setDirectUrl(const std::string& url) override;
    void appendSendLog(const std::string& url) override;
    void appendSummary(const std::string& line) override;
    void repaintNow() override;

private:
    TFwebmain& window_;
    sokuho::Services& services_;
    sokuho::LogFollower follower_;  // after window_ and services_, which it is made from
    bool quitAfterTick_ = false;
    // Wakes the follower when its file changes; after follower_, which it calls.
    sokuho::FileSystemLogWatch watch_;
};
