#pragma once
// Gives a test's file the rights a case needs, as its owner would on each system: chmod on
// Linux, a list of rights of its own (none inherited from the folder) on Windows.

#include <QString>

namespace sokuho::test {

// Who besides the owner may read the file. On Linux Everyone and AuthenticatedUsers are "others"
// and Users the file's group.
enum class OtherReaders { None, Everyone, Users, AuthenticatedUsers };

enum class RightsSet {
    Done,
    Refused,  // the system refused the change
    NotKept,  // taken, but the file's rights read back without it: Wine keeps files' rights as
              // Unix mode bits, which hold Everyone's but no group's
};

// Leaves the owner reading and writing the file and `readers` reading it.
RightsSet setFileReaders(const QString& path, OtherReaders readers);

}  // namespace sokuho::test
