#pragma once
// Every window handler runs through guarded(): an exception never crosses a Qt frame, it becomes
// the general error box and the program keeps running.

#include <exception>
#include <utility>

#include "platform/error.h"
#include "platform/services.h"

namespace sokuho {

template <class Handler>
void guarded(Dialogs& dialogs, Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        try {
            dialogs.error(errorBoxText(QString::fromUtf8(e.what())));
        } catch (...) {
        }
    } catch (...) {
        try {
            dialogs.error(errorBoxText(QStringLiteral("Unknown error")));
        } catch (...) {
        }
    }
}

}  // namespace sokuho
