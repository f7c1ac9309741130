#include "sim/console.h"

namespace sokuho::sim {

// A program here always writes to the output it was given.
void useParentConsole() {}

}  // namespace sokuho::sim
