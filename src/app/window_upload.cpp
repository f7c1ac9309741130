#include "app/window_upload.h"

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include "app/guarded_handlers.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/memo_field.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "upload/log_file_selection.h"

using sokuho::text::fromUnicode;
using sokuho::text::toUnicode;

namespace {

// Queued: the quit comes once the close in hand is complete, in the main loop.
void endProgramSoon() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

}  // namespace

WindowUpload::WindowUpload(const UploadControls& controls, sokuho::Services& services)
    : c_(controls),
      services_(services),
      follower_(*this, services_),
      watch_([this] { fileChanged(); }) {
    follower_.setWatch(&watch_);
    sokuho::Dialogs& dialogs = services_.dialogs;
    sokuho::connectHandler(c_.logFile, &EditField::doubleClicked, this, dialogs,
                           [this] { chooseLogFile(); });
    sokuho::connectHandler(c_.startButton, &TCuteButton::clicked, this, dialogs,
                           [this] { startOrStop(); });
    sokuho::connectHandler(c_.timer, &QTimer::timeout, this, dialogs, [this] { tick(); });
    c_.rawLog->installEventFilter(this);
}

WindowUpload::~WindowUpload() = default;

void WindowUpload::chooseLogFile() {
    sokuho::chooseLogFile(*this, follower_, services_);
}

void WindowUpload::startOrStop() {
    follower_.startStop();
}

void WindowUpload::tick() {
    follower_.tick();
    afterTick();
}

void WindowUpload::fileChanged() {
    // Runs from the event loop as a handler does, so an error becomes the error box.
    sokuho::guarded(services_.dialogs, [this] { follower_.fileChanged(); });
    afterTick();
}

void WindowUpload::afterTick() {
    if (quitAfterTick_ && !follower_.ticking()) endProgramSoon();
}

void WindowUpload::endWithProgram() {
    follower_.shutDown();
    quitAfterTick_ = true;
    if (!follower_.ticking()) endProgramSoon();
}

// --- the view -----------------------------------------------------------------------------

int WindowUpload::categoryIndex() const {
    return c_.category->itemIndex();
}

std::string WindowUpload::logFilePath() const {
    const QString shown = c_.logFile->text();
    if (shown != logFileShown_) {
        logFileBytes_ = fromUnicode(shown);
        logFileShown_ = shown;
    }
    return logFileBytes_;
}

void WindowUpload::setLogFilePath(const std::string& path) {
    c_.logFile->setText(toUnicode(path));
}

std::string WindowUpload::startCaption() const {
    return fromUnicode(c_.startButton->caption());
}

void WindowUpload::setStartButton(const std::string& caption, sokuho::ButtonFace face,
                                  bool blackFont) {
    c_.startButton->setCaption(toUnicode(caption));
    c_.startButton->setColor(face == sokuho::ButtonFace::Yellow ? QColor(Qt::yellow)
                                                                : TCuteButton::btnFace);
    if (blackFont) c_.startButton->setFontColor(Qt::black);
}

void WindowUpload::armTimer() {
    c_.timer->start();
}

void WindowUpload::disarmTimer() {
    c_.timer->stop();
}

bool WindowUpload::timerArmed() const {
    return c_.timer->isActive();
}

void WindowUpload::setRawLog(std::string_view wholeText) {
    c_.rawLog->setProgramText(toUnicode(wholeText));
}

void WindowUpload::appendRawLog(std::string_view tail) {
    // Only the new bytes are laid out: the tail continues the last line as it stands in the
    // file, so it goes in at the end as it is, not as a paragraph of its own.
    c_.rawLog->appendProgramText(toUnicode(tail));
}

bool WindowUpload::rawLogShown() const {
    // Hidden by the program, not merely unseen because the window is: the text is kept current
    // while the operator has the view out, whatever the window's state.
    return !c_.rawLog->isHidden();
}

bool WindowUpload::eventFilter(QObject* watched, QEvent* event) {
    if (watched == c_.rawLog && event->type() == QEvent::Show) follower_.rawLogViewShown();
    return QObject::eventFilter(watched, event);
}

void WindowUpload::setCursorText(const std::string& text) {
    // Every tick sets it, mostly to what it shows already; QLineEdit would lay it out again.
    const QString shown = toUnicode(text);
    if (c_.cursor->text() != shown) c_.cursor->setText(shown);
}

void WindowUpload::setRaceCode(const std::string& code) {
    c_.raceCode->setText(toUnicode(code));
    c_.reportRaceCode->setText(c_.raceCode->text());
}

void WindowUpload::selectRun(int index) {
    c_.run->setItemIndex(index);
}

std::string WindowUpload::baseUrlFieldText() const {
    return fromUnicode(c_.baseUrl->text());
}

void WindowUpload::setBaseUrlField(const std::string& url) {
    c_.baseUrl->setText(toUnicode(url));
}

void WindowUpload::setDirectUrlField(const std::string& url) {
    c_.directUrl->setText(toUnicode(url));
}

void WindowUpload::appendSendLog(const std::string& url) {
    c_.sendLog->appendProgramLine(toUnicode(url));
}

void WindowUpload::appendSummary(const std::string& line) {
    c_.summaries->appendProgramLine(toUnicode(line));
}

void WindowUpload::repaintNow() {
    c_.window->repaint();
}
