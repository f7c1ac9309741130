#pragma once
// The free and fixed text messages, over the message pages' controls. This part is the view the
// message logic shows its URLs in.

#include <QObject>
#include <array>
#include <functional>
#include <string>

#include "app/send_url_fields.h"
#include "messages/text_messages.h"
#include "platform/services.h"

class EditField;
class RadioGroup;
class TCuteButton;

// What the messages part drives, handed over by the window.
struct MessageControls {
    std::array<TCuteButton*, 8> freeTextButtons;  // CtBm1 .. CtBm8
    std::array<EditField*, 8> freeTexts;          // Edm1 .. Edm8, each sent by its button
    TCuteButton* cancelButton;                    // CtBmb, sends the empty text
    RadioGroup* fixedTexts;                       // RGtxt
    TCuteButton* fixedTextButton;                 // CuteButton2
    SendUrlFields urls;
};

class WindowMessages final : public QObject, public sokuho::TextMessageView {
public:
    WindowMessages(const MessageControls& controls, sokuho::Services& services);
    ~WindowMessages() override;

    // A send lets the window handle waiting input before it ends, so a click on another send
    // button or a close can arrive while it still runs. The click is refused with a message;
    // the close is carried out once the send has ended.
    bool sending() const { return sending_; }
    void closeWhenSent() { closeWhenSent_ = true; }

    // sokuho::TextMessageView
    void setDirectUrlField(const std::string& url) override;
    void setReportUrlField(const std::string& url) override;

private:
    // The one click handler of the eight free text buttons and the cancel button: the field
    // whose text is sent, none for the cancel button.
    void sendFreeText(const EditField* freeText);
    void sendFixedText();
    void sendAlone(const std::function<void()>& send);

    const MessageControls c_;
    sokuho::Services& services_;
    bool sending_ = false;
    bool closeWhenSent_ = false;
};
