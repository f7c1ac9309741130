#include "platform/cp932_text.h"
#include "platform/drive_path.h"

namespace sokuho {

// On Windows a Windows path is a real path ("C:\ZEFA Apli\Alpine" is the timing application's
// folder): it is used as it is, backslashes and all, which every file call takes.
QString localPath(std::string_view windowsPath) {
    return text::toUnicode(windowsPath);
}

}  // namespace sokuho
