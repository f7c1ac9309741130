#pragma once
// The timing application writes under Windows paths ("C:\ZEFA Apli\..."). On Windows they are
// used as they are; elsewhere it runs under Wine, so "C:\" lies in $WINEPREFIX/drive_c.

#include <QString>
#include <string_view>

namespace sokuho {

// Local file path for a Windows path given as CP932 bytes. On Windows the same path. Elsewhere:
// "X:\a\b" becomes "$WINEPREFIX/drive_c/a/b" for C: (Wine's drive_c) and
// "$WINEPREFIX/dosdevices/x:/a/b" for other drives; WINEPREFIX defaults to ~/.wine. Backslashes
// become slashes. A path without a drive letter only has its backslashes turned.
QString localPath(std::string_view windowsPath);

// Whether a folder exists at a Windows path.
bool folderExists(std::string_view windowsPath);

}  // namespace sokuho
