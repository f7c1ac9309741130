#pragma once
// Gives a test's file the rights a case needs, as its owner would on each system: chmod on
// Linux, a list of rights of its own (none inherited from the folder) on Windows.

#include <QString>

namespace sokuho::test {

// Who besides the owner may read the file. On Linux Everyone and AuthenticatedUsers are "others"
// and Users the file's group.
enum class OtherReaders { None, Everyone, Users, AuthenticatedUsers };

// Leaves the owner reading and writing the file and `readers` reading it. False when the
// system refused.
bool setFileReaders(const QString& path, OtherReaders readers);

}  // namespace sokuho::test
