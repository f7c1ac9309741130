/*
 * Sends a free or a fixed text in the same steps: write the message file, build the multipart body
 * from it, post it, then let the window catch up. The body is a local of the send function, so the
 * file stays held until finishSend has returned. A standard exception from the post is reported
 * and not passed on, so the closing wait follows a failed post too.
 */
#include "messages/text_messages.h"

#include <exception>

#include "messages/message_file.h"
#include "platform/cp932_text.h"
#include "platform/error.h"
#include "platform/send_failed_message.h"
#include "platform/user_formats.h"
#include "protocol/report_wire.h"

namespace sokuho {

namespace {

const QString kMessagePath = QString::fromLatin1(kMessageFileName);

// The end of every send: the window handles what waited while the body still holds the file,
// so a send started from there finds the file in use; then the body goes.
void finishSend(Services& services) {
    // Call this while the body is still alive; once it is destroyed, a send started from a pumped
    // event could rewrite the file.
    services.waiter.wait(300);
    services.waiter.pumpEvents();
}

}  // namespace

QString sendInProgressMessage() {
    return QStringLiteral("送信中です。送信が終わってから送り直してください。");
}

std::string textMessageUrl(std::string_view targetUrl, std::string_view stamp) {
    // Nothing is put between targetUrl and the script name, and the stamp is appended unescaped,
    // so the caller supplies any separating slash.
    std::string url(targetUrl);
    url.append(wire::kMessageScript).append(1, '?');
    url.append(wire::kSendStampKey).append(1, '=').append(stamp);
    return url;
}

std::string cancelFixedText() {
    return text::cp932("取消");
}

void sendFreeText(std::string_view fieldText, TextMessageView& view, std::string_view targetUrl,
                  Services& services) {
    {
        MessageFileWriter file(kMessagePath);
        file.writeLine(text::trim(fieldText));
    }
    services.waiter.wait(1000);
    const MultipartBody body(kMessagePath, services.clock.now());
    try {
        services.poster.post(textMessageUrl(targetUrl, longTime(services.clock.now())),
                             body.boundary(), body.bytes());
        // The clock is read again, so the stamp shown can be later than the one posted.
        view.setDirectUrlField(textMessageUrl(targetUrl, longTime(services.clock.now())));
    } catch (const std::exception&) {
        tellSendFailed(services);
    }
    finishSend(services);
}

void sendFixedText(const std::optional<std::string>& chosenItemText, TextMessageView& view,
                   std::string_view targetUrl, Services& services) {
    {
        MessageFileWriter file(kMessagePath);
        // Checked after the writer is built, which has already emptied the file.
        if (!chosenItemText) throw Error(QStringLiteral("定形テキストが選択されていません"));
        // The view points into chosenItemText, which outlives the call, so no copy is needed.
        file.writeLine(*chosenItemText == cancelFixedText() ? std::string_view() : *chosenItemText);
    }
    const MultipartBody body(kMessagePath, services.clock.now());
    try {
        // Inside the try, so a standard exception from the view skips the post and is reported as
        // a failed send.
        view.setReportUrlField(textMessageUrl(targetUrl, longTime(services.clock.now())));
        services.poster.post(textMessageUrl(targetUrl, longTime(services.clock.now())),
                             body.boundary(), body.bytes());
    } catch (const std::exception&) {
        tellSendFailed(services);
    }
    finishSend(services);
}

}  // namespace sokuho
