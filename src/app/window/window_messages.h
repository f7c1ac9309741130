#pragma once
// The free and fixed text messages, over the window's controls. This part is the view the
// message logic shows its URLs in.

#include <QObject>
#include <functional>
#include <string>

#include "messages/text_messages.h"
#include "platform/services.h"

class TFwebmain;

class WindowMessages final : public sokuho::TextMessageView {
public:
    WindowMessages(TFwebmain& window, sokuho::Services& services);
    ~WindowMessages() override;

    // The one click handler of the eight free text buttons and the cancel button.
    void CtBm1Click(QObject* sender);
    void CuteButton2Click();

    // A send lets the window handle waiting input before it ends, so a click on another send
    // button or a close can arrive while it still runs. The click is refused with a message;
    // the close is carried out once the send has ended.
    bool sending() const { return sending_; }
    void closeWhenSent() { closeWhenSent_ = true; }

    // sokuho::TextMessageView
    void setDirectUrlField(const std::string& url) override;
    void setUrlField(const std::string& url) override;

private:
    void sendAlone(const std::function<void()>& send);

    TFwebmain& window_;
    sokuho::Services& services_;
    bool sending_ = false;
    bool closeWhenSent_ = false;
};
