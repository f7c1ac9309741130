#include "app/window_reports.h"

#include <optional>

#include "controls/focus.h"
#include "platform/cp932_text.h"
#include "reports/direct_sends.h"
#include "app/tfwebmain.h"
#include "app/ui_tfwebmain.h"

using sokuho::ReportKind;

namespace {

bool isEnter(int key) {
    // The main Enter key and the one on the keypad are the same key to the operator.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

WindowReports::WindowReports(TFwebmain& window, sokuho::Services& services)
    : window_(window), services_(services) {}

WindowReports::~WindowReports() = default;

// --- Handlers ------------------------------------------------------------------------------

void WindowReports::CtBstartClick(QObject* sender) {
    const Ui::TFwebmain& u = *window_.ui_;
    std::optional<ReportKind> kind;
    if (sender == u.CtBstart)
        kind = ReportKind::NextStart;
    else if (sender == u.CtBdns)
        kind = ReportKind::DidNotStart;
    else if (sender == u.CtBdnf)
        kind = ReportKind::DidNotFinish;
    else if (sender == u.CtBdnq)
        kind = ReportKind::Disqualified;
    else if (sender == u.CtBcourse)
        kind = ReportKind::OnCourse;
    else if (sender == u.CuteButton20)
        kind = ReportKind::FinishTime;
    if (!kind) return;  // only the six report buttons are connected here
    sokuho::sendStatusReport(*kind, *this, window_.TargetURL, services_);
}

void WindowReports::CuteButton3Click() {
    sokuho::designateRace(*this, window_.TargetURL, services_);
}

void WindowReports::Edit7KeyDown(int& key, Qt::KeyboardModifiers) {
    // The button's own click, so the race designation runs exactly as from the mouse.
    if (isEnter(key)) window_.ui_->CuteButton3->click();
}

void WindowReports::Edit5KeyDown(int& key, Qt::KeyboardModifiers) {
    if (!isEnter(key)) return;
    sokuho::directSend(sokuho::text::fromUnicode(window_.ui_->Edit5->text()), services_);
}

void WindowReports::Edit6KeyDown(int&, Qt::KeyboardModifiers) {
    // Every key, whatever it is: the key-down arrives before the field changes its text, so the
    // text sent is the one from before this key.
    sokuho::resend(sokuho::text::fromUnicode(window_.ui_->Edit6->text()), services_);
}

// --- The status page as the reports see it -------------------------------------------------

int WindowReports::runIndex() {
    return window_.ui_->RGrun2->itemIndex();
}

std::string WindowReports::raceCode() {
    return sokuho::text::fromUnicode(window_.ui_->Edit7->text());
}

std::string WindowReports::urlFieldText() {
    return sokuho::text::fromUnicode(window_.ui_->Edit6->text());
}

void WindowReports::setUrlField(const std::string& url) {
    window_.ui_->Edit6->setText(sokuho::text::toUnicode(url));
}

bool WindowReports::statusPageActive() {
    const PageControl* pages = window_.ui_->PageControl1;
    return pages->widget(pages->activePage()) == window_.ui_->TabSheet2;
}

TintEdit* WindowReports::bibField(ReportKind kind) const {
    const Ui::TFwebmain& u = *window_.ui_;
    switch (kind) {
        case ReportKind::NextStart:
            return u.intEdnext;
        case ReportKind::DidNotStart:
            return u.intEdit1;
        case ReportKind::DidNotFinish:
            return u.intEdit2;
        case ReportKind::Disqualified:
            return u.intEdit3;
        case ReportKind::OnCourse:
            return u.intEdit4;
        case ReportKind::FinishTime:
            return u.intEdit8;
    }
    return u.intEdnext;
}

int WindowReports::bibValue(ReportKind kind) {
    return bibField(kind)->value();
}

std::string WindowReports::timeFieldText() {
    return sokuho::text::fromUnicode(window_.ui_->MEdtime->vclText());
}

void WindowReports::focusNoRunTarget() {
    sokuho::giveFocus(window_.ui_->intEdnext);
}

void WindowReports::focusBackToBib(ReportKind kind) {
    // By way of the hidden focus stop: the button's exit runs (its highlight goes) even when
    // the bib field is where the focus already is, and the field's text comes back selected.
    sokuho::giveFocus(window_.ui_->intEdit6);
    sokuho::giveFocus(bibField(kind));
}
