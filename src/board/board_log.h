#pragma once
// The board's log: what goes wrong while it runs (a store out of reach, a commit that failed),
// for the operator. The program prints it on stderr; QT_LOGGING_RULES can quieten it.

#include <QLoggingCategory>

namespace sokuho::board {

Q_DECLARE_LOGGING_CATEGORY(boardLog)

}  // namespace sokuho::board
