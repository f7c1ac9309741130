#include <windows.h>

#include <QDir>
#include <algorithm>

#include "platform/shared_read_file.h"

namespace sokuho {

namespace {

HANDLE native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

SharedReadFile::SharedReadFile(const QString& localPath) {
    if (localPath.isEmpty()) return;
    // Every share: the timing application may append to the file, rename it, replace it by
    // another or delete it while this read runs. A folder does not open without backup
    // semantics, which is what a folder should get here anyway.
    const HANDLE file =
        CreateFileW(QDir::toNativeSeparators(localPath).toStdWString().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file != INVALID_HANDLE_VALUE) handle_ = reinterpret_cast<std::intptr_t>(file);
}

SharedReadFile::~SharedReadFile() {
    if (isOpen()) CloseHandle(native(handle_));
}

qint64 SharedReadFile::read(char* into, qint64 size) {
    if (!isOpen() || size < 0) return -1;
    // ReadFile counts in 32 bits; a shorter read is no end, the caller asks again.
    constexpr qint64 kMaxRead = 0x40000000;
    DWORD got = 0;
    if (!ReadFile(native(handle_), into, static_cast<DWORD>(std::min(size, kMaxRead)), &got,
                  nullptr))
        return -1;
    return static_cast<qint64>(got);
}

qint64 SharedReadFile::size() const {
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(native(handle_), &size)) return -1;
    return static_cast<qint64>(size.QuadPart);
}

}  // namespace sokuho
