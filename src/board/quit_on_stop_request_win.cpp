#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "board/quit_on_stop_request.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

// What the system's threads and the program share. Not the watch's own: a request that was
// waiting still leaves the mutex after the watch is gone.
struct Shared {
    std::mutex mutex;
    std::condition_variable over;
    bool watching = false;  // a watch lives; while it does, the application does too
    bool quitPosted = false;
};

Shared shared;

// Called on a thread of the system's: hands the quit to the event loop's thread, and when the
// system ends the process after this request, holds it until the watch is gone. False when no
// watch lives (any more).
bool requestStop(bool waitForTheEnd) {
    std::unique_lock lock(shared.mutex);
    if (!shared.watching) return false;
    if (!shared.quitPosted) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        shared.quitPosted = true;
    }
    if (waitForTheEnd) shared.over.wait(lock, [] { return !shared.watching; });
    return true;
}

// Ctrl+C and Ctrl+Break leave the process running: the event loop ends it. After the others
// Windows ends it itself when the handler returns, or after some seconds if it does not.
BOOL WINAPI onConsoleEvent(DWORD event) {
    requestStop(event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
                event == CTRL_SHUTDOWN_EVENT);
    return TRUE;
}

// A process that loads user32.dll (Qt Core does) hears of sign-out and shutdown only through a
// top-level window, not through the console handler: a hidden one, with a thread of its own so
// that it can wait while the event loop closes the store.
constexpr wchar_t kWindowClass[] = L"SokuhoBoardStopRequest";

LRESULT CALLBACK onWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            return TRUE;  // nothing to ask: the store is whole after every answered report
        case WM_ENDSESSION:
            if (wParam) requestStop(true);
            return 0;
        case WM_CLOSE:
            // Another program asking the board to close (taskkill without /F): a stop request.
            // Once the watch is gone, the close is its own, ending the window.
            if (!requestStop(false)) DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

struct QuitOnStopRequest::Watch {
    std::thread windowThread;
    HWND window = nullptr;
};

QuitOnStopRequest::QuitOnStopRequest() : watch_(std::make_unique<Watch>()) {
    {
        const std::lock_guard lock(shared.mutex);
        if (shared.watching) throw Error(QStringLiteral("stop requests are already watched"));
        shared.watching = true;
        shared.quitPosted = false;
    }
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        const std::lock_guard lock(shared.mutex);
        shared.watching = false;
        throw Error(QStringLiteral("cannot watch for stop requests"));
    }
    std::promise<HWND> made;
    auto madeWindow = made.get_future();
    watch_->windowThread = std::thread([made = std::move(made)]() mutable {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = onWindowMessage;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        RegisterClassW(&windowClass);  // fails harmlessly when a watch before registered it
        const HWND window = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0,
                                            nullptr, nullptr, instance, nullptr);
        made.set_value(window);
        if (!window) return;
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    });
    // Without the window, Ctrl+C and the console's close still stop the board; a shutdown
    // then ends it as it would end any program, the store being whole after each commit.
    watch_->window = madeWindow.get();
}

QuitOnStopRequest::~QuitOnStopRequest() {
    {
        const std::lock_guard lock(shared.mutex);
        shared.watching = false;
    }
    shared.over.notify_all();
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    if (watch_->window) PostMessageW(watch_->window, WM_CLOSE, 0, 0);
    watch_->windowThread.join();
}

}  // namespace sokuho::board
