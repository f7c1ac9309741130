#pragma once
// Where the program keeps what it must remember from one run to the next (the follower's
// checkpoints): the user's own, never shared with another user, and never the timing
// application's folders.

#include <QString>

namespace sokuho {

// On Windows %LOCALAPPDATA%\Sokuho (Qt's generic data location, so that a test in Qt's test
// mode gets a folder of its own); elsewhere $XDG_STATE_HOME/sokuho, or ~/.local/state/sokuho
// when that is unset or not absolute. The folder may not exist yet.
QString stateFolder();

}  // namespace sokuho
