#pragma once
// The settings file: a Windows profile (INI) file in CP932, read and written the way the
// private profile functions do it, with every line we do not set kept byte for byte.

#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sokuho {

namespace profile {

// A text read from the file is cut to this many bytes (never inside a double-byte character).
inline constexpr std::size_t kMaxValueBytes = 2047;

// Whether two section or key names are the same: ASCII letters without regard to case, the
// double-byte characters of CP932 byte for byte (their trail bytes may look like letters).
bool sameName(std::string_view a, std::string_view b);

// The value of `key` in `section` of the file's bytes, by the text rule: blanks (bytes up to
// 0x20) around it dropped, one pair of equal quotes (" or ') around it removed, cut to
// kMaxValueBytes. Empty optional when the section or the key is missing; a key that is present
// with nothing after "=" gives the empty text. The first such key in the file counts.
std::optional<std::string> readValue(std::string_view bytes, std::string_view section,
                                     std::string_view key);

// A read value as an integer: blanks and a sign may lead; decimal digits, or hexadecimal digits
// after "$", "x", "X", "0x" or "0X". Anything else, an empty text or a number outside the signed
// 32-bit range gives `def`.
int toInteger(std::string_view value, int def);

// Whether a section or key name can be written and found back: no line break, a key without
// "=", a section without "]" and not ending in the first byte of a double-byte character, a
// key that is not empty and does not start like a section or a comment line.
bool validSection(std::string_view section);
bool validKey(std::string_view key);

// The file's bytes with `key` in `section` set to `value`. The first matching key line is
// replaced by key=value (its line ending kept); a new key follows the last key line of the
// section's first block (or its header); a new section is added at the end of the file, after a
// blank line. New lines end in CR LF. Every other byte stays as it was. A value is written only
// up to its first line break, which a read could not get past anyway.
// Throws std::invalid_argument for a name that validSection / validKey refuses.
std::string setValue(std::string_view bytes, std::string_view section, std::string_view key,
                     std::string_view value);

}  // namespace profile

// One settings file, named by its Windows path (CP932). It holds nothing open: every read reads
// the file as it is now, so an operator may edit it while the program runs, and every write
// replaces the whole file at once, so a power cut leaves either the old or the new file.
class ProfileFile {
public:
    explicit ProfileFile(std::string windowsPath);
    // Asks the system to put what was written on the disk; the outcome is ignored.
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::string& path() const { return windowsPath_; }

    // Never fail: a missing folder, file, section or key gives the default, and so does a value
    // that is not a number (readInteger).
    int readInteger(std::string_view section, std::string_view key, int def) const;
    std::string readString(std::string_view section, std::string_view key,
                           const std::string& def) const;

    // Throw sokuho::Error "<path> に書き込めません" when the file cannot be written: its folder
    // missing, the file read-only or not a plain file.
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeString(std::string_view section, std::string_view key, const std::string& value);

private:
    std::optional<std::string> readBytes() const;
    [[noreturn]] void failWrite() const;

    std::string windowsPath_;
    QString localPath_;
    bool written_ = false;
};

}  // namespace sokuho
