#include "board/console_output.h"

namespace sokuho::board {

void prepareConsole(const QString&) {
    // A terminal's title belongs to its user; the locale already fits.
}

QByteArray consoleBytes(const QString& text) {
    return text.toLocal8Bit();
}

}  // namespace sokuho::board
