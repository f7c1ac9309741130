#pragma once
// Each viewer holds a socket, and the usual soft limit of 1024 open files would refuse
// connections long before the board runs out of anything else.

namespace sokuho::board {

// Raises the soft limit on open files to the hard limit; the limit now in force.
long long raiseOpenFileLimit();

}  // namespace sokuho::board
