#pragma once
// The free and fixed text messages, over the window's controls. This part is the view the
// message logic shows its URLs in.

#include <QObject>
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

    // sokuho::TextMessageView
    void setDirectUrlField(const std::string& url) override;
    void setUrlField(const std::string& url) override;

private:
    TFwebmain& window_;
    sokuho::Services& services_;
};
