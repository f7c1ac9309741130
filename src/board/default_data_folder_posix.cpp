/*
 * Joins the board's folder name to Qt's generic data location, without creating the folder.
 */
#include <QDir>
#include <QStandardPaths>

#include "board/default_data_folder.h"

namespace sokuho::board {

QString defaultDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("sokuho-board"));
}

}  // namespace sokuho::board
