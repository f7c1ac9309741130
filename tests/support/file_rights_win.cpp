#include <windows.h>
// windows.h first: aclapi.h needs its types.
#include <aclapi.h>

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "support/file_rights.h"

namespace sokuho::test {

namespace {

// The user this process runs as, copied out of its token.
std::vector<BYTE> currentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    const bool ok = size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size);
    CloseHandle(token);
    if (!ok) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(DWORD(copy.size()), copy.data(), sid)) return {};
    return copy;
}

}  // namespace

bool setFileReaders(const QString& path, OtherReaders readers) {
    const std::vector<BYTE> owner = currentUserSid();
    if (owner.empty()) return false;
    alignas(SID) BYTE other[SECURITY_MAX_SID_SIZE];
    DWORD otherSize = sizeof other;
    const WELL_KNOWN_SID_TYPE types[] = {WinNullSid, WinWorldSid, WinBuiltinUsersSid,
                                         WinAuthenticatedUserSid};
    if (readers != OtherReaders::None &&
        !CreateWellKnownSid(types[int(readers)], nullptr, other, &otherSize))
        return false;

    // Room for two grants, each an ACE header, a mask and a SID.
    alignas(ACL)
        BYTE aclBuffer[sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
    const auto acl = reinterpret_cast<PACL>(aclBuffer);
    if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, PSID(owner.data())))
        return false;
    if (readers != OtherReaders::None &&
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, PSID(other)))
        return false;
    std::wstring native =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Protected: the folder's inheritable rights no longer reach the file.
    return SetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                 nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

}  // namespace sokuho::test
