/*
 * Replaces a file's access list with one built from scratch: full access for the user running the
 * process and, if asked, read access for one well-known group. The finished list reaches the file
 * in a single call, so a refusal while it is being built leaves the file as it was. When readers
 * were asked for, the list is then read back to tell a kept grant from one that was taken but
 * lost.
 */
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
    // This first call only asks for the size, as the user record varies in length with its SID.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> info(size);
    const bool ok = size > 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size);
    CloseHandle(token);
    if (!ok) return {};
    // User.Sid points into info, which ends with this function, hence the copy.
    const PSID sid = reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(DWORD(copy.size()), copy.data(), sid)) return {};
    return copy;
}

// Whether the file's rights, read back, hold a grant to `sid`.
bool grants(const std::wstring& path, PSID sid) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool found = false;
    // A file without an access list has a null dacl, and the loop then finds nothing.
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount && !found; ++i) {
        void* entry = nullptr;
        found = GetAce(dacl, i, &entry) &&
                static_cast<ACE_HEADER*>(entry)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                EqualSid(PSID(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart), sid);
    }
    // dacl points into descriptor, so this comes after the last look at the entries.
    LocalFree(descriptor);
    return found;
}

}  // namespace

RightsSet setFileReaders(const QString& path, OtherReaders readers) {
    const std::vector<BYTE> owner = currentUserSid();
    if (owner.empty()) return RightsSet::Refused;
    alignas(SID) BYTE other[SECURITY_MAX_SID_SIZE];
    DWORD otherSize = sizeof other;
    // In the order of OtherReaders, whose value is the index: Users is 2 and picks
    // WinBuiltinUsersSid.
    const WELL_KNOWN_SID_TYPE types[] = {WinNullSid, WinWorldSid, WinBuiltinUsersSid,
                                         WinAuthenticatedUserSid};
    if (readers != OtherReaders::None &&
        !CreateWellKnownSid(types[int(readers)], nullptr, other, &otherSize))
        return RightsSet::Refused;

    // Room for two grants, each an ACE header, a mask and a SID.
    alignas(ACL)
        BYTE aclBuffer[sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE)];
    const auto acl = reinterpret_cast<PACL>(aclBuffer);
    if (!InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, PSID(owner.data())))
        return RightsSet::Refused;
    if (readers != OtherReaders::None &&
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, PSID(other)))
        return RightsSet::Refused;
    std::wstring native =
        QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // Protected: the folder's inheritable rights no longer reach the file.
    if (SetNamedSecurityInfoW(native.data(), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, acl, nullptr) != ERROR_SUCCESS)
        return RightsSet::Refused;
    // With None there is no grant to look for, so the successful call above is enough.
    return readers == OtherReaders::None || grants(native, PSID(other)) ? RightsSet::Done
                                                                        : RightsSet::NotKept;
}

}  // namespace sokuho::test
