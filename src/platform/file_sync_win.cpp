#include <windows.h>

#include <QDir>

#include "platform/file_sync.h"

namespace sokuho {

void syncFile(const QString& localPath) {
    // FlushFileBuffers needs a handle that may write, and puts down all the file's cached data,
    // whichever handle wrote it. Shared every way, so that it stands in nobody's way.
    const HANDLE file =
        CreateFileW(QDir::toNativeSeparators(localPath).toStdWString().c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    (void)FlushFileBuffers(file);
    CloseHandle(file);
}

void syncReplacedFile(const QString& localPath) {
    // Nothing for the folder: NTFS writes a rename to its journal before the rename returns,
    // so after a power cut the name is the old file's or the new one's, never neither. A folder
    // cannot be flushed by a program without administrator rights anyway (only a whole volume
    // can, opened with them).
    syncFile(localPath);
}

}  // namespace sokuho
