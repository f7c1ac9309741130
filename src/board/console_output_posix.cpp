#include <cstdio>

#include "board/console_output.h"

namespace sokuho::board {

void prepareConsole(const QString&) {
    // A terminal's title belongs to its user; the locale already fits.
}

void holdConsoleBeforeExit() {
    // A terminal stays open after its program.
}

QByteArray consoleBytes(const QString& text) {
    return text.toLocal8Bit();
}

void printConsoleLine(const QString& text) {
    const QByteArray line = consoleBytes(text) + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace sokuho::board
