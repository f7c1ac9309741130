// Ctrl+Break and the system's end of session end the board's event loop; at the end of session
// the system is held until the store is closed (the watch gone), since Windows ends the process
// as soon as it is let go.

#include <windows.h>

#include <QTimer>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include "board/quit_on_stop_request.h"

using namespace sokuho::board;

class TstQuitOnStopRequest : public QObject {
    Q_OBJECT
private slots:
    void ctrlBreakEndsTheEventLoop();
    void theEndOfSessionWaitsForTheStoreToClose();
    void aCloseAskedOfTheWindowEndsTheEventLoop();
};

namespace {

// Runs the event loop until it quits; false when it had to be ended after a minute (not a time
// limit on the quit: only that a lost request fails instead of hanging the run).
bool eventLoopQuits() {
    bool ended = false;
    QTimer::singleShot(60'000, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return !ended;
}

// The watch's hidden window, by the class it registers.
HWND watchWindow() {
    HWND window = nullptr;
    while ((window = FindWindowExW(nullptr, window, L"SokuhoBoardStopRequest", nullptr))) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) return window;
    }
    return nullptr;
}

// Attached to a console (a window, or under Wine a terminal), which may hold no window.
bool hasConsole() {
    const HANDLE input =
        CreateFileW(L"CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return false;
    CloseHandle(input);
    return true;
}

// Wine without a display (the tests' usual run) makes no top-level window at all.
bool topLevelWindowsCanBeMade() {
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window) DestroyWindow(window);
    return window != nullptr;
}

}  // namespace

void TstQuitOnStopRequest::ctrlBreakEndsTheEventLoop() {
    // Wine's GenerateConsoleCtrlEvent reaches no handler (a Ctrl+C typed in the terminal that
    // Wine runs in does, and ends this test's loop).
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine sends no console event to its own process");
    if (!hasConsole() && !AllocConsole()) QSKIP("no console to send Ctrl+Break in");
    QuitOnStopRequest watch;
    QTimer::singleShot(0, [] { GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0); });
    QVERIFY(eventLoopQuits());
}

void TstQuitOnStopRequest::theEndOfSessionWaitsForTheStoreToClose() {
    if (!topLevelWindowsCanBeMade()) QSKIP("no top-level windows here (Wine without a display)");
    auto watch = std::make_unique<QuitOnStopRequest>();
    const HWND window = watchWindow();
    QVERIFY(window != nullptr);
    // The system asks, then tells, from a thread of its own; it ends the process when the
    // answer to the telling comes.
    QCOMPARE(SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP), LRESULT(TRUE));
    std::atomic<bool> answered = false;
    std::thread system([window, &answered] {
        SendMessageW(window, WM_ENDSESSION, TRUE, 0);
        answered = true;
    });
    const bool quit = eventLoopQuits();
    // The event loop has ended; the store would be closing now.
    const bool answeredBeforeTheClose = answered;
    watch.reset();
    system.join();
    QVERIFY(quit);
    QVERIFY2(!answeredBeforeTheClose, "the end of session was let go before the store closed");
    QVERIFY(answered);
}

void TstQuitOnStopRequest::aCloseAskedOfTheWindowEndsTheEventLoop() {
    if (!topLevelWindowsCanBeMade()) QSKIP("no top-level windows here (Wine without a display)");
    {
        QuitOnStopRequest watch;
        const HWND window = watchWindow();
        QVERIFY(window != nullptr);
        // As taskkill without /F asks a program to close.
        QTimer::singleShot(0, [window] { PostMessageW(window, WM_CLOSE, 0, 0); });
        QVERIFY(eventLoopQuits());
        QVERIFY2(IsWindow(window), "the close took the window while the watch lives");
    }
    // The watch's own close, on its way out, ended the window with it.
    QVERIFY(watchWindow() == nullptr);
}

QTEST_GUILESS_MAIN(TstQuitOnStopRequest)
#include "tst_quit_on_stop_request_win.moc"
