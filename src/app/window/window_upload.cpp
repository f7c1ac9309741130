#include "window_upload.h"

#include <QColor>
#include <QCoreApplication>
#include <QTextCursor>

#include "cute_button.h"
#include "platform/cp932_text.h"
#include "platform/handler_guard.h"
#include "tfwebmain.h"
#include "ui_tfwebmain.h"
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

WindowUpload::WindowUpload(TFwebmain& window, sokuho::Services& services)
    : window_(window),
      services_(services),
      follower_(*this, services_),
      watch_([this] { fileChanged(); }) {
    follower_.setWatch(&watch_);
}

WindowUpload::~WindowUpload() = default;

void WindowUpload::Edit1DblClick() {
    sokuho::chooseLogFile(*this, follower_, services_);
}

void WindowUpload::CuteButton1Click() {
    follower_.startStop();
}

void WindowUpload::Timer1Timer() {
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
    return window_.ui_->RGcate->itemIndex();
}

std::string WindowUpload::logFilePath() const {
    return fromUnicode(window_.ui_->Edit1->text());
}

void WindowUpload::setLogFilePath(const std::string& path) {
    window_.ui_->Edit1->setText(toUnicode(path));
}

std::string WindowUpload::startCaption() const {
    return fromUnicode(window_.ui_->CuteButton1->caption());
}

void WindowUpload::setStartButton(const std::string& caption, sokuho::ButtonFace face,
                                  bool blackFont) {
    TCuteButton* button = window_.ui_->CuteButton1;
    button->setCaption(toUnicode(caption));
    button->setColor(face == sokuho::ButtonFace::Yellow ? QColor(Qt::yellow)
                                                        : TCuteButton::btnFace);
    if (blackFont) button->setFontColor(Qt::black);
}

void WindowUpload::armTimer() {
    window_.Timer1.start();
}

void WindowUpload::disarmTimer() {
    window_.Timer1.stop();
}

bool WindowUpload::timerArmed() const {
    return window_.Timer1.isActive();
}

void WindowUpload::setRawLog(std::string_view wholeText) {
    window_.ui_->Memlog->setPlainText(toUnicode(wholeText));
}

void WindowUpload::appendRawLog(std::string_view tail) {
    // Only the new bytes are laid out: the tail continues the last line as it stands in the
    // file, so it goes in at the end as it is, not as a paragraph of its own. A cursor of our
    // own leaves the operator's selection and scroll position where they are.
    QTextCursor end(window_.ui_->Memlog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(toUnicode(tail));
}

void WindowUpload::setCursorText(const std::string& text) {
    window_.ui_->Edit2->setText(toUnicode(text));
}

void WindowUpload::setRaceCode(const std::string& code) {
    window_.ui_->Edit4->setText(toUnicode(code));
    window_.ui_->Edit7->setText(window_.ui_->Edit4->text());
}

void WindowUpload::selectRun(int index) {
    window_.ui_->RGrun2->setItemIndex(index);
}

std::string WindowUpload::urlFieldText() const {
    return fromUnicode(window_.ui_->Edurl->text());
}

void WindowUpload::setUrlField(const std::string& url) {
    window_.ui_->Edurl->setText(toUnicode(url));
}

void WindowUpload::setDirectUrl(const std::string& url) {
    window_.ui_->Edit5->setText(toUnicode(url));
}

void WindowUpload::appendSendLog(const std::string& url) {
    window_.ui_->Memo1->appendPlainText(toUnicode(url));
}

void WindowUpload::appendSummary(const std::string& line) {
    window_.ui_->Memlog2->appendPlainText(toUnicode(line));
}

void WindowUpload::repaintNow() {
    window_.repaint();
}

// --- the window's fields that the follower holds ------------------------------------------

int TFwebmain::nextLine() const {
    return upload_->nextLine();
}

const std::string& TFwebmain::logBaseUrl() const {
    return upload_->logBaseUrl();
}
