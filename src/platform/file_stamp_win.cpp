#include <windows.h>

#include <QDir>
#include <string>

#include "platform/file_stamp.h"

namespace sokuho {

namespace {

// FILETIME's 100 ns steps since 1601 as nanoseconds since 1970, the same scale as elsewhere.
qint64 sinceEpochNs(LARGE_INTEGER time) {
    constexpr qint64 kStepsTo1970 = 116'444'736'000'000'000;
    return (time.QuadPart - kStepsTo1970) * 100;
}

std::wstring nativePath(const QString& localPath) {
    return QDir::toNativeSeparators(localPath).toStdWString();
}

}  // namespace

std::optional<FileStamp> fileStamp(const QString& localPath) {
    if (localPath.isEmpty()) return std::nullopt;
    // A look through a handle asks the file itself. The folder's entry, which a search of the
    // folder would give, may lag behind a file that another program holds open and appends
    // to. Attributes alone, shared every way: the timing application may write, rename or
    // delete the file while it is open here, for the moment it is.
    const HANDLE file = CreateFileW(nativePath(localPath).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const bool ok = GetFileInformationByHandle(file, &info) &&
                    GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(file);
    if (!ok) return std::nullopt;
    const auto wide = [](DWORD high, DWORD low) { return static_cast<quint64>(high) << 32 | low; };
    return FileStamp{static_cast<qint64>(wide(info.nFileSizeHigh, info.nFileSizeLow)),
                     sinceEpochNs(basic.LastWriteTime), sinceEpochNs(basic.ChangeTime),
                     wide(info.nFileIndexHigh, info.nFileIndexLow), info.dwVolumeSerialNumber};
}

bool onLocalFileSystem(const QString& localPath) {
    if (localPath.isEmpty()) return false;
    const std::wstring path = nativePath(localPath);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    // The root of the volume the file lies on: "C:\", a folder a volume is mounted on, or
    // "\\server\share\" for a path to a share.
    wchar_t root[MAX_PATH + 1];
    if (!GetVolumePathNameW(path.c_str(), root, MAX_PATH + 1)) return false;
    switch (GetDriveTypeW(root)) {
        case DRIVE_FIXED:
        case DRIVE_REMOVABLE:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK:
            return true;
        default:
            // DRIVE_REMOTE, a network drive, and whatever the system cannot tell.
            return false;
    }
}

}  // namespace sokuho
