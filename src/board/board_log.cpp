/*
 * Defines the category once; the header only declares it.
 */
#include "board/board_log.h"

namespace sokuho::board {

Q_LOGGING_CATEGORY(boardLog, "sokuho.board")

}  // namespace sokuho::board
