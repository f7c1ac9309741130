/*
 * Builds the whole permission set anew on each call, so a bit not named here, such as group write,
 * is cleared rather than kept.
 */
#include <QFile>

#include "support/file_rights.h"

namespace sokuho::test {

RightsSet setFileReaders(const QString& path, OtherReaders readers) {
    QFile::Permissions rights = QFile::ReadOwner | QFile::WriteOwner;
    if (readers == OtherReaders::Users) rights |= QFile::ReadGroup;
    if (readers == OtherReaders::Everyone || readers == OtherReaders::AuthenticatedUsers)
        rights |= QFile::ReadOther;
    return QFile::setPermissions(path, rights) ? RightsSet::Done : RightsSet::Refused;
}

}  // namespace sokuho::test
