#include <windows.h>

#include <QDir>
#include <QStringList>
#include <algorithm>

#include "platform/shared_read_file.h"

namespace sokuho {

namespace {

HANDLE native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Whether a path reaches something else than a file on a disk, told from the name alone so
// that it is never opened: the device namespaces (\\.\pipe\x, \\.\COM1, \\?\GLOBALROOT\...),
// a pipe on another machine (\\host\pipe\x), and the devices every folder holds under their
// old names (NUL, CON, COM1, ..., also with an extension, as Windows reads "nul.txt").
bool namesADevice(const QString& localPath) {
    QString path = QDir::toNativeSeparators(localPath).toLower();
    if (path.startsWith(QLatin1String("\\\\.\\")) || path.startsWith(QLatin1String("\\??\\")))
        return true;
    if (path.startsWith(QLatin1String("\\\\?\\"))) {
        // Only \\?\C:\... and \\?\UNC\host\share\... name files.
        path = path.mid(4);
        if (path.startsWith(QLatin1String("unc\\")))
            path = QLatin1String("\\\\") + path.mid(4);
        else if (path.size() < 3 || !path[0].isLetter() || path[1] != QLatin1Char(':') ||
                 path[2] != QLatin1Char('\\'))
            return true;
    }
    if (path.startsWith(QLatin1String("\\\\"))) {
        const QStringList parts = path.mid(2).split(QLatin1Char('\\'));
        if (parts.size() < 2 || parts[1] == QLatin1String("pipe")) return true;
    }
    QString name = path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
    name = name.left(name.indexOf(QLatin1Char('.'))).trimmed();
    static const QStringList devices = [] {
        QStringList names{"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
        for (int i = 0; i <= 9; ++i)
            names << QStringLiteral("com%1").arg(i) << QStringLiteral("lpt%1").arg(i);
        return names;
    }();
    return devices.contains(name);
}

}  // namespace

SharedReadFile::SharedReadFile(const QString& localPath) {
    if (localPath.isEmpty() || namesADevice(localPath)) return;
    // Every share: the timing application may append to the file, rename it, replace it by
    // another or delete it while this read runs. A folder does not open without backup
    // semantics, which is what a folder should get here anyway.
    const HANDLE file =
        CreateFileW(QDir::toNativeSeparators(localPath).toStdWString().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // Whatever a name the check above let through still reached: only a file on a disk is read.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    openedSize_ = static_cast<qint64>(size.QuadPart);
}

SharedReadFile::~SharedReadFile() {
    if (isOpen()) CloseHandle(native(handle_));
}

qint64 SharedReadFile::readSome(char* into, qint64 size) {
    if (!isOpen() || size < 0) return -1;
    // ReadFile counts in 32 bits; a shorter read is no end, the caller asks again.
    constexpr qint64 kMaxRead = 0x40000000;
    DWORD got = 0;
    if (!ReadFile(native(handle_), into, static_cast<DWORD>(std::min(size, kMaxRead)), &got,
                  nullptr))
        return -1;
    return static_cast<qint64>(got);
}

}  // namespace sokuho
