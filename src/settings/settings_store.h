#pragma once
// The main window's settings in Pravelon.ini: window position, category, base URL and the eight
// stored free texts. Read once when the window is shown, written once when it is closed.

#include <array>
#include <string>

namespace sokuho {

// The timing application's folder, which holds the settings file; we never create it.
inline constexpr const char* kIniDir = "C:\\ZEFA Apli\\Alpine";
inline constexpr const char* kIniFileName = "Pravelon.ini";
// The base URL when the file has none: a report server on this machine, so that a program
// started without settings sends nothing elsewhere.
inline constexpr const char* kDefaultTargetUrl = "http://127.0.0.1/zefa/";

// Texts are CP932 bytes.
struct Settings {
    int formLeft = 0, formTop = 0;
    std::string targetUrl;
    int sector = 0;
    std::array<std::string, 8> mess;
    // [Follow] SendLastLineAfter: seconds after which a finished last line of the log is sent
    // without waiting for a successor; 0 holds it until a line follows.
    int sendLastLineAfter = 0;
    // [Link] TrustedCertificate: a PEM file (a Windows path) whose certificates an https
    // server's certificate may also chain to, beside the system's store; empty for none. Only
    // read: the window never changes it, so a close leaves it as the file has it.
    std::string trustedCertificate;
};

// "C:\ZEFA Apli\Alpine\Pravelon.ini".
std::string iniFilePath();

// Never fails: whatever is missing or unreadable takes its default (0, kDefaultTargetUrl, "").
Settings readSettings(const std::string& iniPath);

// Writes all twelve keys, one write each (Form/FormLeft, Form/FormTop, URL/TargetURL,
// Form/Sector, Message/Mess1..Mess8), then Follow/SendLastLineAfter when it is above 0 (a file
// that never had the section does not get one; one that has it keeps it as it is). A failing
// write throws sokuho::Error "<path> に書き込めません"; the keys written before it stay written.
void writeSettings(const std::string& iniPath, const Settings& settings);

}  // namespace sokuho
