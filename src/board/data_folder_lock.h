#pragma once
// One board serves a data folder at a time. Two would each take reports into the same SQLite
// file and each show only what it stored since its own start, and the uploader's reports would
// reach whichever of them the system handed the port. A second board is refused before it
// touches the store. Importing a start list (--race) beside a serving board stays allowed: the
// serving board reads what was stored.

#include <QLockFile>
#include <QString>

#include "platform/error.h"

namespace sokuho::board {

// The refusal of a second board: which process serves the folder (0 when its lock cannot be
// read), for a message in the console's language.
class DataFolderTaken : public Error {
public:
    DataFolderTaken(const QString& folder, qint64 holder);
    QString folder() const { return folder_; }
    qint64 holder() const { return holder_; }

private:
    QString folder_;
    qint64 holder_;
};

class DataFolderLock {
public:
    static constexpr const char* kFileName = "sokuho-board.lock";

    // Takes the lock of `folder` (which must exist). Throws DataFolderTaken while another board
    // serves it, and sokuho::Error when the lock cannot be made (a folder that cannot be
    // written). A lock left behind by a board that ended without removing it (a crash, a power
    // cut) is taken over: it names a process that no longer runs.
    explicit DataFolderLock(const QString& folder);
    // Releases it.
    ~DataFolderLock() = default;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    QLockFile file_;
};

}  // namespace sokuho::board
