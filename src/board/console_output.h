#pragma once
// What the board writes for the person at its console: its lines on standard output and its log
// on standard error, readable in Japanese on both systems. Linux terminals take the locale's
// encoding (UTF-8). The Windows console shows its own output code page (CP932 on a Japanese
// Windows, 437 or 1252 elsewhere) and Qt writes its log in the ANSI code page; there the board
// switches the console to UTF-8 and writes everything in it.

#include <QByteArray>
#include <QString>

namespace sokuho::board {

// At the start, before the first line: sets the console up (on Windows: UTF-8 output, the log
// in UTF-8 through Qt's own message format, and `title` on the console window).
void prepareConsole(const QString& title);

// `text` in the console's encoding.
QByteArray consoleBytes(const QString& text);

// Before an exit whose reason the person must read: where the console window is the board's own
// (opened for it by the Start menu, it closes with the program), asks for Enter and waits for it.
// Elsewhere (a terminal, a service, output to a file or a pipe) returns at once.
void holdConsoleBeforeExit();

// `text` and a line end on standard output, flushed at once (a service manager's log or the
// console window shows it as it happens).
void printConsoleLine(const QString& text);

}  // namespace sokuho::board
