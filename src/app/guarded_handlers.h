#pragma once
// Every handler of the window and its parts runs through the guard: an error it raises becomes
// the error box and the window keeps running. The context object ends the connection, so a part
// destroyed before its controls is never called again.

#include <QObject>
#include <functional>
#include <utility>

#include "controls/edit_field.h"
#include "platform/handler_guard.h"
#include "platform/services.h"

namespace sokuho {

template <class Sender, class Signal>
void connectHandler(Sender* sender, Signal signal, QObject* context, Dialogs& dialogs,
                    std::function<void()> handler) {
    QObject::connect(sender, signal, context,
                     [&dialogs, handler = std::move(handler)] { guarded(dialogs, handler); });
}

// A key-down handler may change the key it is handed; the field then handles the key as usual.
inline void connectKeyHandler(EditField* field, QObject* context, Dialogs& dialogs,
                              std::function<void(int&, Qt::KeyboardModifiers)> handler) {
    QObject::connect(
        field, &EditField::keyDown, context,
        [&dialogs, handler = std::move(handler)](int key, Qt::KeyboardModifiers modifiers) {
            guarded(dialogs, [&] { handler(key, modifiers); });
        });
}

}  // namespace sokuho
