/*
 * Turns clicks on the message controls into sends. The constructor wires the buttons to handlers
 * that read the text at click time, and both kinds of send go through sendAlone, which runs one at
 * a time. The message logic receives this object as its view and writes its URLs back through the
 * two setters.
 */
#include "app/window_messages.h"

#include <QScopeGuard>
#include <QWidget>
#include <optional>
#include <utility>

#include "app/guarded_handlers.h"
#include "controls/cute_button.h"
#include "controls/edit_field.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"

WindowMessages::WindowMessages(const MessageControls& controls, sokuho::Services& services)
    : c_(controls), services_(services) {
    sokuho::Dialogs& dialogs = services_.dialogs;
    for (std::size_t i = 0; i < c_.freeTextButtons.size(); ++i) {
        const EditField* field = c_.freeTexts[i];
        // The field pointer is captured by value, so button i still sends field i after the loop
        // has ended.
        sokuho::connectHandler(c_.freeTextButtons[i], &TCuteButton::clicked, this, dialogs,
                               [this, field] { sendFreeText(field); });
    }
    sokuho::connectHandler(c_.cancelButton, &TCuteButton::clicked, this, dialogs,
                           [this] { sendFreeText(nullptr); });
    sokuho::connectHandler(c_.fixedTextButton, &TCuteButton::clicked, this, dialogs,
                           [this] { sendFixedText(); });
}

WindowMessages::~WindowMessages() = default;

void WindowMessages::sendFreeText(const EditField* freeText) {
    // The field as it reads now, typed but not yet left: what the operator sees is sent.
    const std::string text = freeText ? sokuho::text::fromUnicode(freeText->text()) : "";
    sendAlone([&] { sokuho::sendFreeText(text, *this, *c_.urls.targetUrl, services_); });
}

void WindowMessages::sendFixedText() {
    const int chosen = c_.fixedTexts->itemIndex();
    std::optional<std::string> text;
    // A negative index means no choice: text then stays nullopt, which is distinct from a chosen
    // entry that is empty.
    if (chosen >= 0) text = sokuho::text::fromUnicode(c_.fixedTexts->itemText(chosen));
    sendAlone([&] { sokuho::sendFixedText(text, *this, *c_.urls.targetUrl, services_); });
}

void WindowMessages::sendAlone(const std::function<void()>& send) {
    if (sending_) return services_.dialogs.message(sokuho::sendInProgressMessage());
    sending_ = true;
    // Also when the send ends in an error: the close then waits for nothing else.
    const auto ended = qScopeGuard([this] {
        sending_ = false;
        // The exchange clears the request as it reads it, so one close request closes the window
        // once, not after every later send.
        if (!std::exchange(closeWhenSent_, false)) return;
        QWidget* window = c_.fixedTextButton->window();
        // Queued, so the close runs from the event loop after this send has unwound, not inside
        // it.
        QMetaObject::invokeMethod(
            window, [window] { window->close(); }, Qt::QueuedConnection);
    });
    send();
}

void WindowMessages::setDirectUrlField(const std::string& url) {
    c_.urls.directUrl->setText(sokuho::text::toUnicode(url));
}

void WindowMessages::setReportUrlField(const std::string& url) {
    c_.urls.reportUrl->setText(sokuho::text::toUnicode(url));
}
