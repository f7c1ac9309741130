#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <QDir>
#include <QFileInfo>
#include <array>
#include <memory>

#include "board/private_file_rights.h"

namespace sokuho::board {

namespace {

// The groups that stand for "anyone on this machine" in a file's rights. A file in the user's
// own profile (%LOCALAPPDATA%, Documents) inherits rights for the user, SYSTEM and the
// Administrators only; one at the root of a drive or in C:\ProgramData inherits Users' or
// Authenticated Users' reading, and that is the secret that others can read.
constexpr std::array kOthers = {WinWorldSid, WinBuiltinUsersSid, WinAuthenticatedUserSid};

// Rights that let one read the secret, put one's own in its place, or give oneself either.
constexpr ACCESS_MASK kTelling = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | WRITE_DAC |
                                 WRITE_OWNER | GENERIC_READ | GENERIC_WRITE | GENERIC_ALL |
                                 MAXIMUM_ALLOWED;

bool isOthers(PSID sid) {
    for (const WELL_KNOWN_SID_TYPE type : kOthers) {
        alignas(SID) BYTE buffer[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof buffer;
        if (CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer)) return true;
    }
    return false;
}

// Whether an ACE grants others a telling right. Only grants are read: a file whose readers are
// held back by a denial before a grant counts as readable, since such rights are easily undone
// by whoever edits them next; the owner makes it private by taking the grant away.
bool grantsOthers(const void* entry) {
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) return false;  // for the folder's children
    // A conditional (callback) grant has the plain grant's layout and may hold: it counts.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE &&
        header->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
        return false;
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    return (ace->Mask & kTelling) != 0 && isOthers(PSID(&ace->SidStart));
}

}  // namespace

QString othersRightsMending(QFile& file) {
    const QString path = QDir::toNativeSeparators(QFileInfo(file.fileName()).absoluteFilePath());
    const QString mend = QStringLiteral(
                             "let only its owner use it (icacls \"%1\" /inheritance:r /grant:r "
                             "\"%USERNAME%:F\")")
                             .arg(path);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(reinterpret_cast<const wchar_t*>(path.utf16()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor) != ERROR_SUCCESS)
        return mend;
    const std::unique_ptr<void, decltype(&LocalFree)> held(descriptor, &LocalFree);
    if (dacl == nullptr) return mend;  // no list of rights: everyone may do everything
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry) || grantsOthers(entry)) return mend;
    }
    return {};
}

}  // namespace sokuho::board
