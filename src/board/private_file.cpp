/*
 * Reads a secret from a file only after the open file's rights have been judged private.
 */
#include "board/private_file.h"

#include <QFile>

#include "board/private_file_rights.h"
#include "platform/error.h"

namespace sokuho::board {

QByteArray readPrivateFile(const QString& path, const QString& what, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read the %1 %2").arg(what, path));
    if (const QString mend = othersRightsMending(file); !mend.isEmpty())
        throw Error(QStringLiteral("the %1 %2 may be read by others; %3").arg(what, path, mend));
    // A longer file is cut at maxSize with no error raised here.
    return file.read(maxSize);
}

}  // namespace sokuho::board
