#include "app/window_reports.h"

#include "app/guarded_handlers.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/focus.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/page_control.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "reports/direct_sends.h"

using sokuho::ReportKind;

namespace {

bool isEnter(int key) {
    // The main Enter key and the one on the keypad are the same key to the operator.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

WindowReports::WindowReports(const ReportControls& controls, sokuho::Services& services)
    : c_(controls), services_(services) {
    sokuho::Dialogs& dialogs = services_.dialogs;
    for (std::size_t i = 0; i < c_.reportButtons.size(); ++i) {
        const auto kind = static_cast<ReportKind>(i);
        sokuho::connectHandler(c_.reportButtons[i], &TCuteButton::clicked, this, dialogs,
                               [this, kind] { sendReport(kind); });
    }
    sokuho::connectHandler(c_.designateButton, &TCuteButton::clicked, this, dialogs,
                           [this] { designateRace(); });
    const std::pair<EditField*, void (WindowReports::*)(int)> keyHandlers[] = {
        {c_.urls.directUrl, &WindowReports::sendDirectUrlOnEnter},
        {c_.urls.reportUrl, &WindowReports::resendReportUrl},
        {c_.raceCode, &WindowReports::designateRaceOnEnter},
    };
    for (const auto& [field, handler] : keyHandlers)
        sokuho::connectKeyHandler(
            field, this, dialogs,
            [this, handler](int& key, Qt::KeyboardModifiers) { (this->*handler)(key); });
}

WindowReports::~WindowReports() = default;

// --- Handlers ------------------------------------------------------------------------------

void WindowReports::sendReport(ReportKind kind) {
    sokuho::sendStatusReport(kind, *this, *c_.urls.targetUrl, services_);
}

void WindowReports::designateRace() {
    sokuho::designateRace(*this, *c_.urls.targetUrl, services_);
}

void WindowReports::designateRaceOnEnter(int key) {
    // The button's own click, so the race designation runs exactly as from the mouse.
    if (isEnter(key)) c_.designateButton->click();
}

void WindowReports::sendDirectUrlOnEnter(int key) {
    if (!isEnter(key)) return;
    sokuho::directSend(sokuho::text::fromUnicode(c_.urls.directUrl->text()), services_);
}

void WindowReports::resendReportUrl(int) {
    // Every key, whatever it is: the key-down arrives before the field changes its text, so the
    // text sent is the one from before this key.
    sokuho::resend(sokuho::text::fromUnicode(c_.urls.reportUrl->text()), services_);
}

// --- The status page as the reports see it -------------------------------------------------

int WindowReports::runIndex() {
    return c_.run->itemIndex();
}

std::string WindowReports::raceCode() {
    return sokuho::text::fromUnicode(c_.raceCode->text());
}

std::string WindowReports::reportUrlFieldText() {
    return sokuho::text::fromUnicode(c_.urls.reportUrl->text());
}

void WindowReports::setReportUrlField(const std::string& url) {
    c_.urls.reportUrl->setText(sokuho::text::toUnicode(url));
}

bool WindowReports::statusPageActive() {
    return c_.pages->widget(c_.pages->activePage()) == c_.statusPage;
}

TintEdit* WindowReports::bibField(ReportKind kind) const {
    return c_.bibFields.at(static_cast<std::size_t>(kind));
}

int WindowReports::bibValue(ReportKind kind) {
    return bibField(kind)->value();
}

std::string WindowReports::timeFieldText() {
    return sokuho::text::fromUnicode(c_.finishTime->textWithSpaces());
}

void WindowReports::focusNoRunTarget() {
    sokuho::giveFocus(bibField(ReportKind::NextStart));
}

void WindowReports::focusBackToBib(ReportKind kind) {
    // By way of the hidden focus stop: the button's exit runs (its highlight goes) even when
    // the bib field is where the focus already is, and the field's text comes back selected.
    sokuho::giveFocus(c_.focusStop);
    sokuho::giveFocus(bibField(kind));
}
