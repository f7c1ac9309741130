#include "board/private_file.h"

#include <sys/stat.h>

#include <QFile>

#include "platform/error.h"

namespace sokuho::board {

QByteArray readPrivateFile(const QString& path, const QString& what, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read the %1 %2").arg(what, path));
    struct stat info = {};
    if (::fstat(file.handle(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw Error(
            QStringLiteral("the %1 %2 may be read by others; chmod 600 it").arg(what, path));
    return file.read(maxSize);
}

}  // namespace sokuho::board
