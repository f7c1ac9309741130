#pragma once
// The plain message box's text when a report or a text message could not be sent: the status
// reports, the race designation and both text messages show the same words.

#include <QString>

namespace sokuho {

inline QString sendFailedMessage() {
    return QStringLiteral("送信に失敗しました。");
}

}  // namespace sokuho
