/*
 * Maps the settings struct to and from the keys of the profile file, where reading falls back key
 * by key and writing stores one key at a time.
 */
#include "settings/settings_store.h"

#include <algorithm>

#include "settings/profile_file.h"

namespace sokuho {

namespace {

// Keys count from 1 while the array counts from 0: index 0 gives "Mess1", index 7 "Mess8".
std::string messKey(std::size_t index) {
    return "Mess" + std::to_string(index + 1);
}

}  // namespace

std::string iniFilePath() {
    return std::string(kIniDir) + "\\" + kIniFileName;
}

Settings readSettings(const std::string& iniPath) {
    const ProfileFile ini(iniPath);
    Settings s;
    s.formLeft = ini.readInteger("Form", "FormLeft", 0);
    s.formTop = ini.readInteger("Form", "FormTop", 0);
    // The default stands in only for a missing key: "TargetURL=" with nothing after it gives an
    // empty URL.
    s.targetUrl = ini.readString("URL", "TargetURL", kDefaultTargetUrl);
    s.sector = ini.readInteger("Form", "Sector", 0);
    for (std::size_t i = 0; i < s.mess.size(); ++i)
        s.mess[i] = ini.readString("Message", messKey(i), "");
    // A negative number in the file counts as 0, which holds the last line.
    s.sendLastLineAfter = std::max(0, ini.readInteger("Follow", "SendLastLineAfter", 0));
    s.trustedCertificate = ini.readString("Link", "TrustedCertificate", "");
    return s;
}

void writeSettings(const std::string& iniPath, const Settings& settings) {
    ProfileFile ini(iniPath);
    ini.writeInteger("Form", "FormLeft", settings.formLeft);
    ini.writeInteger("Form", "FormTop", settings.formTop);
    ini.writeString("URL", "TargetURL", settings.targetUrl);
    ini.writeInteger("Form", "Sector", settings.sector);
    for (std::size_t i = 0; i < settings.mess.size(); ++i)
        ini.writeString("Message", messKey(i), settings.mess[i]);
    if (settings.sendLastLineAfter > 0)
        ini.writeInteger("Follow", "SendLastLineAfter", settings.sendLastLineAfter);
}

}  // namespace sokuho
