#pragma once
// Files that hold a secret (the database password, the TLS key) are read only when nobody but
// their owner may read them: a secret that others can read is no longer one, and starting
// anyway would hide that.

#include <QByteArray>
#include <QString>

namespace sokuho::board {

// The file's bytes, at most `maxSize` of them. Throws an Error naming `what` when it cannot be
// read or when its group or others have any rights to it.
QByteArray readPrivateFile(const QString& path, const QString& what, qint64 maxSize);

}  // namespace sokuho::board
