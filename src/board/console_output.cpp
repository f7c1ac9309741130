/*
 * Writes a line's encoded bytes and its line end together, then flushes standard output.
 */
#include "board/console_output.h"

#include <cstdio>

namespace sokuho::board {

void printConsoleLine(const QString& text) {
    const QByteArray line = consoleBytes(text) + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}

}  // namespace sokuho::board
