#include <QDir>
#include <QStandardPaths>

#include "board/default_data_folder.h"

namespace sokuho::board {

QString defaultDataFolder() {
    // %LOCALAPPDATA%, not the roaming profile: a store of a race on this PC has no use on the
    // user's other PCs, and a roaming copy of a live SQLite file would be a torn one.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Sokuho/board"));
}

}  // namespace sokuho::board
