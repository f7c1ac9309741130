/*
 * Stands in for the follower's window without drawing anything. Setters store what they are given
 * in public fields; the getters answer from such fields, so a test can preset them as well as read
 * them. Path, button, timer, raw log and repaint calls also add a tag to one shared list, which
 * shows their order among each other, while other setters fill lists or counters of their own or
 * just overwrite a field.
 */
#pragma once
// A FollowerView that keeps the controls' state and records every write, in order.

#include <string>
#include <vector>

#include "upload/follower_view.h"

namespace sokuho::test {

class RecordingFollowerView final : public FollowerView {
public:
    int categoryIndex() const override { return category; }
    std::string logFilePath() const override { return edit1; }
    void setLogFilePath(const std::string& path) override {
        edit1 = path;
        calls.push_back("edit1:" + path);
    }
    std::string startCaption() const override { return caption; }
    void setStartButton(const std::string& c, ButtonFace f, bool blackFont) override {
        caption = c;
        face = f;
        // Stays true once set: a later call with blackFont false does not clear it.
        if (blackFont) fontBlack = true;
        calls.push_back("button");
    }
    void armTimer() override {
        armed = true;
        calls.push_back("arm");
    }
    void disarmTimer() override {
        armed = false;
        calls.push_back("disarm");
    }
    bool timerArmed() const override { return armed; }
    void setRawLog(std::string_view all) override {
        rawLog.assign(all);
        // Counted apart from appends, so a test can tell a full replacement from added text.
        ++rawSets;
        calls.push_back("raw:set");
    }
    void appendRawLog(std::string_view tail) override {
        rawLog.append(tail);
        ++rawAppends;
        calls.push_back("raw:append");
    }
    bool rawLogShown() const override { return rawShown; }
    void setCursorText(const std::string& text) override {
        edit2 = text;
        // The list keeps each text in turn, edit2 only the latest.
        cursorTexts.push_back(text);
    }
    void setRaceCode(const std::string& code) override {
        edit4 = code;
        edit7 = edit4;
    }
    void selectRun(int index) override { run = index; }
    std::string baseUrlFieldText() const override { return edurl; }
    void setBaseUrlField(const std::string& url) override {
        edurl = url;
        ++urlFieldWrites;
    }
    void setDirectUrlField(const std::string& url) override { edit5 = url; }
    void appendSendLog(const std::string& url) override { sendLog.push_back(url); }
    void appendSummary(const std::string& line) override { summaries.push_back(line); }
    void repaintNow() override {
        ++repaints;
        calls.push_back("repaint");
    }

    int category = 0;
    std::string edit1, caption, edit2, edit4, edit7, edit5, edurl, rawLog;
    ButtonFace face = ButtonFace::BtnFace;
    bool fontBlack = false;
    bool armed = false;
    // No method here changes this; a test sets it to false to play a hidden raw log.
    bool rawShown = true;
    // -1 until selectRun() is called.
    int run = -1;
    int rawSets = 0, rawAppends = 0, repaints = 0, urlFieldWrites = 0;
    std::vector<std::string> cursorTexts, sendLog, summaries, calls;
};

}  // namespace sokuho::test
