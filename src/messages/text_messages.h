#pragma once
// Text messages: a free or a fixed text written to the message file and posted to the server's
// text script. Texts are CP932 bytes.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace sokuho {

// The two URL fields a text message shows its URL in.
class TextMessageView {
public:
    virtual ~TextMessageView() = default;
    virtual void setDirectUrlField(const std::string& url) = 0;  // after a free text was posted
    virtual void setReportUrlField(const std::string& url) = 0;  // before a fixed text is posted
};

// The message when a send is asked for while another one is still under way.
QString sendInProgressMessage();

// targetUrl + "KivratTextMSG.php?send=" + stamp: where both kinds of text are posted.
std::string textMessageUrl(std::string_view targetUrl, std::string_view stamp);

// The fixed text that stands for "send the empty text".
std::string cancelFixedText();

// A free text: the field's current text (the empty text for the cancel button), without the
// blanks and control bytes at its ends, written, and after a 1000 ms pause posted. After a
// successful post the direct URL field shows the message URL with a fresh stamp. A failed post
// shows the send-failed message, unless a close was asked meanwhile (tellSendFailed). File errors
// throw sokuho::Error, with nothing posted.
void sendFreeText(std::string_view fieldText, TextMessageView& view, std::string_view targetUrl,
                  Services& services);

// A fixed text: the chosen item's text as it is ("取消" sends the empty text), no pause. The URL
// field shows the message URL before the post, whatever its outcome. With no item chosen the
// message file is left empty and sokuho::Error thrown, nothing posted.
void sendFixedText(const std::optional<std::string>& chosenItemText, TextMessageView& view,
                   std::string_view targetUrl, Services& services);

}  // namespace sokuho
