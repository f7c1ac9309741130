#include <sys/stat.h>

#include "board/private_file_rights.h"

namespace sokuho::board {

QString othersRightsMending(QFile& file) {
    struct stat info = {};
    // Any right of the group or of others counts: one who may write the file may put in a key
    // or a password of their own.
    if (::fstat(file.handle(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("chmod 600 it");
    return {};
}

}  // namespace sokuho::board
