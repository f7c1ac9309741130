#include <windows.h>

#include <QtGlobal>
#include <cstdio>
#include <iterator>

#include "board/console_output.h"

namespace sokuho::board {

namespace {

// A line to a console as the console's own text (UTF-16), which shows right whatever its code
// page and however the console turns bytes into text (Wine's takes them as Latin-1); to a file
// or a pipe as UTF-8 bytes.
void writeLine(std::FILE* stream, DWORD handleName, const QString& text) {
    std::fflush(stream);
    const HANDLE handle = GetStdHandle(handleName);
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        const QString line = text + QLatin1Char('\n');
        DWORD written = 0;
        WriteConsoleW(handle, line.utf16(), DWORD(line.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = consoleBytes(text) + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Qt's own handler writes the log to a console in the ANSI code page, which would show as
// garbage for Japanese; this one writes the same formatted line as the board's own lines.
void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line = qFormatLogMessage(type, context, message);
    if (line.isEmpty()) return;  // the message pattern left nothing to show
    writeLine(stderr, STD_ERROR_HANDLE, line);
}

}  // namespace

void prepareConsole(const QString& title) {
    // The lines go to a console as UTF-16; the output code page is for whatever else writes
    // bytes to it. A program started without a console (output to a file or a pipe) writes
    // UTF-8 bytes.
    SetConsoleOutputCP(CP_UTF8);
    qInstallMessageHandler(writeLogLine);
    if (GetConsoleWindow() != nullptr)
        SetConsoleTitleW(reinterpret_cast<const wchar_t*>(title.utf16()));
}

void holdConsoleBeforeExit() {
    // The console window is the board's own when no other process shares it, and the person can
    // answer when the input is that console (not a pipe, as under a test).
    DWORD processes[2];
    DWORD mode = 0;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (GetConsoleWindow() == nullptr || GetConsoleProcessList(processes, 2) != 1 ||
        !GetConsoleMode(input, &mode))
        return;
    printConsoleLine(QStringLiteral("Enter キーを押すと、このウィンドウを閉じます。"));
    FlushConsoleInputBuffer(input);
    wchar_t line[64];
    DWORD read = 0;
    ReadConsoleW(input, line, DWORD(std::size(line)), &read, nullptr);
}

QByteArray consoleBytes(const QString& text) {
    return text.toUtf8();
}

void printConsoleLine(const QString& text) {
    writeLine(stdout, STD_OUTPUT_HANDLE, text);
}

}  // namespace sokuho::board
