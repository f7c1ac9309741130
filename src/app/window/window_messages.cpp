#include "window_messages.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/cp932_text.h"
#include "tfwebmain.h"
#include "ui_tfwebmain.h"

WindowMessages::WindowMessages(TFwebmain& window, sokuho::Services& services)
    : window_(window), services_(services) {}

WindowMessages::~WindowMessages() = default;

void WindowMessages::CtBm1Click(QObject* sender) {
    const Ui::TFwebmain& u = *window_.ui_;
    const std::array<const QObject*, 8> buttons{u.CtBm1, u.CtBm2, u.CtBm3, u.CtBm4,
                                                u.CtBm5, u.CtBm6, u.CtBm7, u.CtBm8};
    const std::array<const EditField*, 8> fields{u.Edm1, u.Edm2, u.Edm3, u.Edm4,
                                                 u.Edm5, u.Edm6, u.Edm7, u.Edm8};
    std::optional<std::string> text;
    if (sender == u.CtBmb) text.emplace();  // the cancel button sends the empty text
    for (std::size_t i = 0; i < buttons.size(); ++i)
        // The field as it reads now, typed but not yet left: what the operator sees is sent.
        if (sender == buttons[i]) text = sokuho::text::fromUnicode(fields[i]->text());
    if (!text) return;  // only the nine send buttons are connected here
    sendAlone([&] { sokuho::sendFreeText(*text, *this, window_.TargetURL, services_); });
}

void WindowMessages::CuteButton2Click() {
    const RadioGroup* fixedTexts = window_.ui_->RGtxt;
    const int chosen = fixedTexts->itemIndex();
    std::optional<std::string> text;
    if (chosen >= 0) text = sokuho::text::fromUnicode(fixedTexts->itemText(chosen));
    sendAlone([&] { sokuho::sendFixedText(text, *this, window_.TargetURL, services_); });
}

void WindowMessages::sendAlone(const std::function<void()>& send) {
    if (sending_) return services_.dialogs.message(sokuho::sendInProgressMessage());
    sending_ = true;
    // Also when the send ends in an error: the close still waits for nothing else.
    struct End {
        WindowMessages& part;
        ~End() {
            part.sending_ = false;
            if (!std::exchange(part.closeWhenSent_, false)) return;
            QMetaObject::invokeMethod(
                &part.window_, [window = &part.window_] { window->close(); }, Qt::QueuedConnection);
        }
    } end{*this};
    send();
}

void WindowMessages::setDirectUrlField(const std::string& url) {
    window_.ui_->Edit5->setText(sokuho::text::toUnicode(url));
}

void WindowMessages::setUrlField(const std::string& url) {
    window_.ui_->Edit6->setText(sokuho::text::toUnicode(url));
}
