#include <windows.h>

#include <QtGlobal>
#include <cstdio>

#include "board/console_output.h"

namespace sokuho::board {

namespace {

// Qt's own handler writes the log to a console in the ANSI code page, which would show as
// garbage on a UTF-8 console; this one writes the same formatted line in UTF-8.
void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString line = qFormatLogMessage(type, context, message);
    if (line.isEmpty()) return;  // the message pattern left nothing to show
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void prepareConsole(const QString& title) {
    // Windows 10 and later show UTF-8 in the console with its usual fonts; a program started
    // without a console (output to a file or a pipe) gets UTF-8 bytes all the same.
    SetConsoleOutputCP(CP_UTF8);
    qInstallMessageHandler(writeLogLine);
    if (GetConsoleWindow() != nullptr)
        SetConsoleTitleW(reinterpret_cast<const wchar_t*>(title.utf16()));
}

QByteArray consoleBytes(const QString& text) {
    return text.toUtf8();
}

}  // namespace sokuho::board
