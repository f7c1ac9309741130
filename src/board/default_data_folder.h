#pragma once
// Where a board keeps its store and its ingest secret when not told (--data).

#include <QString>

namespace sokuho::board {

// $XDG_DATA_HOME/sokuho-board (~/.local/share/sokuho-board) on Linux; %LOCALAPPDATA%\Sokuho\board
// on Windows, beside the uploader's own folder. Qt's generic data location, so that a test in
// Qt's test mode gets a folder of its own. The folder may not exist yet.
QString defaultDataFolder();

}  // namespace sokuho::board
