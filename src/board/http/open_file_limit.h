#pragma once
// Each viewer holds a socket, and the usual soft limit of 1024 open files would refuse
// connections long before the board runs out of anything else.

#include "board/http/bounded_tcp_server.h"

namespace sokuho::board {

// Raises the soft limit on open files to the hard limit; the limit now in force, -1 for none.
// Windows has no such limit: there it is a fixed figure to make the budgets from.
long long raiseOpenFileLimit();

// Connection budgets that fit in `openFiles` descriptors with some left for the store, the
// page's files and the process itself; never below the defaults. A quarter goes to loopback
// peers (the uploader on this machine, or a proxy in front of the board), the rest to others.
ConnectionBudget budgetWithin(long long openFiles);

}  // namespace sokuho::board
