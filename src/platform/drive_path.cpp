/*
 * Checks the mapped local path; a symbolic link to a folder counts.
 */
#include "platform/drive_path.h"

#include <QFileInfo>

namespace sokuho {

bool folderExists(std::string_view windowsPath) {
    return QFileInfo(localPath(windowsPath)).isDir();
}

}  // namespace sokuho
