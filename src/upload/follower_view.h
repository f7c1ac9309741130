#pragma once
// The controls that choosing a web log file and following it read and write. The main window
// implements this over its widgets; tests implement it with a recorder. Every text is CP932
// bytes; the window converts at its edge.

#include <string>
#include <string_view>

namespace sokuho {

// Face colours the start button takes: the system's button face, or yellow while following.
enum class ButtonFace { BtnFace, Yellow };

class FollowerView {
public:
    virtual ~FollowerView() = default;

    // RGcate: -1 nothing selected, 0 alpine, 1 cross-country.
    virtual int categoryIndex() const = 0;

    // Edit1: the path of the followed file, as the operator sees it; empty means none.
    virtual std::string logFilePath() const = 0;
    virtual void setLogFilePath(const std::string& path) = 0;

    // CuteButton1: its caption is the follower's state flag. `blackFont` also sets the font
    // colour to black; otherwise the font colour stays as it is.
    virtual std::string startCaption() const = 0;
    virtual void setStartButton(const std::string& caption, ButtonFace face, bool blackFont) = 0;

    // Timer1: a repeating 500 ms timer. Arming starts the interval afresh.
    virtual void armTimer() = 0;
    virtual void disarmTimer() = 0;
    virtual bool timerArmed() const = 0;

    // Memlog, the raw log view (read-only). setRawLog replaces the whole text; appendRawLog
    // adds bytes at the very end of the text as they are, without starting a new paragraph
    // (insert at the end cursor, not appendPlainText). A tail is only handed over when the
    // text shown so far ends on a whole character and not between CR and LF, so it may be
    // converted on its own.
    virtual void setRawLog(std::string_view wholeText) = 0;
    virtual void appendRawLog(std::string_view tail) = 0;
    // Whether Memlog is shown. A hidden one is not written; it is brought up to date when the
    // follower is told it has been shown (LogFollower::rawLogViewShown).
    virtual bool rawLogShown() const = 0;

    // Edit2: the line cursor in decimal.
    virtual void setCursorText(const std::string& text) = 0;

    // Edit4 := code, then Edit7 := Edit4's text.
    virtual void setRaceCode(const std::string& code) = 0;

    // RGrun2: 0 first run, 1 second run.
    virtual void selectRun(int index) = 0;

    // Edurl, the base URL field.
    virtual std::string baseUrlFieldText() const = 0;
    virtual void setBaseUrlField(const std::string& url) = 0;

    // Edit5, the direct URL field.
    virtual void setDirectUrlField(const std::string& url) = 0;

    // Memo1, the send log: one sent URL per line.
    virtual void appendSendLog(const std::string& url) = 0;

    // Memlog2, the result panel: one summary line per call.
    virtual void appendSummary(const std::string& line) = 0;

    // Paints the window at once, before the handler returns.
    virtual void repaintNow() = 0;
};

}  // namespace sokuho
