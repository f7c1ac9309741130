#pragma once
// The simulator is a console program: its help, its errors and the log's path are read where it
// was started from.

namespace sokuho::sim {

// Where the program has no output of its own (Windows, started from a console window without
// handles handed down), writes to the console of the program that started it, if any.
void useParentConsole();

}  // namespace sokuho::sim
