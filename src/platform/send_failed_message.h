#pragma once
// What the operator hears of a send that failed. The plain message box's words are shared by the
// status reports, the race designation and both text messages; the rule for a close given while
// the request was under way is shared by every send, the follower's lines included.

#include <QString>

#include "platform/services.h"

namespace sokuho {

inline QString sendFailedMessage() {
    return QStringLiteral("送信に失敗しました。");
}

// After a send failed, before the operator is told or asked anything about it: the input that
// waited while the request was under way is handled first, because a close is such input and a
// modal box shown now would swallow it, leaving the program running. False once a close was
// asked: the send then ends quietly, and nothing it would have asked is asked.
bool mayTellOfFailedSend(Services& services);

// The plain box with sendFailedMessage(), unless a close was asked meanwhile.
void tellSendFailed(Services& services);

}  // namespace sokuho
