/*
 * Sends the window a close request as an X11 client message over Qt's own connection, so the
 * program meets it as an event.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "app/close_probe_window_system.h"

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    // No reply means the request failed; the caller turns that into false.
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    // xcb leaves the reply to its receiver to free.
    std::free(reply);
    return found;
}

}  // namespace

bool closeAsTheWindowManagerDoes(QWidget* window) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* connection = x11->connection();
    // WM_PROTOCOLS / WM_DELETE_WINDOW, the message of ICCCM's close.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    if (event.type == XCB_ATOM_NONE || event.data.data32[0] == XCB_ATOM_NONE) return false;
    // With an empty event mask the server delivers to the client that created the window.
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // Without the flush the request could wait in xcb's output buffer.
    xcb_flush(connection);
    return true;
}
