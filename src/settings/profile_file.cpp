#include "settings/profile_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdint>
#include <stdexcept>

#include "platform/ascii.h"
#include "platform/cp932_text.h"
#include "platform/drive_path.h"
#include "platform/error.h"
#include "platform/file_sync.h"

namespace sokuho {

namespace profile {

namespace {

// Position of a single-byte `c` in `s`, stepping over double-byte characters so that a trail
// byte equal to `c` is not taken for it.
std::size_t findSingleByte(std::string_view s, char c) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == c) return i;
        if (text::isLeadByte(s[i]) && i + 1 < s.size()) ++i;
    }
    return std::string_view::npos;
}

enum class LineKind { Blank, Section, Comment, Key, Other };

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // end of its content, before CR LF or LF
    std::size_t next = 0;   // first byte of the next line
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // raw text after "=" of a key line
};

// Calls `f(line)` for every line; a last line without a line ending counts as a line.
template <typename F>
void forEachLine(std::string_view bytes, F&& f) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Line line;
        line.begin = pos;
        const std::size_t lf = bytes.find('\n', pos);
        if (lf == std::string_view::npos) {
            line.end = line.next = bytes.size();
        } else {
            line.next = lf + 1;
            line.end = lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf;
        }
        const std::string_view content = bytes.substr(line.begin, line.end - line.begin);
        const std::string_view body = text::trimmed(content);
        if (body.empty()) {
            line.kind = LineKind::Blank;
        } else if (body.front() == '[') {
            line.kind = LineKind::Section;
            const std::string_view inner = body.substr(1);
            line.name = text::trimmed(inner.substr(0, findSingleByte(inner, ']')));
        } else if (body.front() == ';') {
            line.kind = LineKind::Comment;
        } else if (const std::size_t eq = body.find('='); eq != std::string_view::npos) {
            // "=" (0x3D) is never a trail byte, so a plain search is safe here.
            line.kind = LineKind::Key;
            line.name = text::trimmed(body.substr(0, eq));
            line.value = body.substr(eq + 1);
        }
        f(line);
        pos = line.next;
    }
}

// Where a key is, or where it would go.
struct Place {
    bool sectionFound = false;
    std::size_t insertAt = 0;         // after the last key line (or the header) of the first block
    bool insertAfterUnended = false;  // that line is the file's last and has no line ending
    bool keyFound = false;
    Line key;
    bool endsInBlankLine = false;
};

Place locate(std::string_view bytes, std::string_view section, std::string_view key) {
    Place place;
    bool inSection = false;
    bool inFirstBlock = false;
    forEachLine(bytes, [&](const Line& line) {
        place.endsInBlankLine = line.kind == LineKind::Blank;
        if (line.kind == LineKind::Section) {
            inSection = sameName(line.name, section);
            inFirstBlock = inSection && !place.sectionFound;
            if (inFirstBlock) place.sectionFound = true;
        }
        if (!inSection) return;
        if (line.kind == LineKind::Key && !place.keyFound && sameName(line.name, key)) {
            place.keyFound = true;
            place.key = line;
        }
        if (inFirstBlock && (line.kind == LineKind::Section || line.kind == LineKind::Key)) {
            place.insertAt = line.next;
            place.insertAfterUnended = line.next == line.end;
        }
    });
    return place;
}

// Whether the last byte starts a double-byte character: written as a section header, that
// byte would take the closing "]" as its second half and the name would never be found again.
bool endsInLeadByte(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!text::isLeadByte(s[i])) continue;
        if (i + 1 == s.size()) return true;
        ++i;
    }
    return false;
}

std::size_t lineBreak(std::string_view s) {
    return s.find_first_of("\r\n");
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (text::isLeadByte(a[i]) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (ascii::toLower(a[i]) != ascii::toLower(b[i])) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> readValue(std::string_view bytes, std::string_view section,
                                     std::string_view key) {
    const Place place = locate(bytes, text::trimmed(section), text::trimmed(key));
    if (!place.keyFound) return std::nullopt;
    // A write stops a value at its first line break, so a read does too: what runs is then
    // what a close stores, and no line break reaches a request line or a header.
    std::string_view value = place.key.value;
    value = text::trimmed(value.substr(0, value.find_first_of("\r\n")));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > kMaxValueBytes) {
        // Cut before a double-byte character that would lose its second half.
        std::size_t cut = 0;
        while (cut < kMaxValueBytes) {
            const std::size_t step = text::isLeadByte(value[cut]) ? 2 : 1;
            if (cut + step > kMaxValueBytes) break;
            cut += step;
        }
        value = value.substr(0, cut);
    }
    return std::string(value);
}

int toInteger(std::string_view value, int def) {
    std::size_t i = 0;
    while (i < value.size() && text::isBlankOrControl(value[i])) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    int base = 10;
    if (i < value.size() && (value[i] == '$' || value[i] == 'x' || value[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < value.size() && value[i] == '0' &&
               (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == value.size()) return def;
    constexpr std::int64_t limit = std::int64_t{1} << 31;  // magnitude of the lowest value
    std::int64_t magnitude = 0;
    for (; i < value.size(); ++i) {
        const char c = ascii::toLower(value[i]);
        int digit;
        if (ascii::isDigit(c))
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return def;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) return def;
    }
    if (!negative && magnitude == limit) return def;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool validSection(std::string_view section) {
    return lineBreak(section) == std::string_view::npos &&
           findSingleByte(section, ']') == std::string_view::npos &&
           !endsInLeadByte(text::trimmed(section));
}

bool validKey(std::string_view key) {
    const std::string_view name = text::trimmed(key);
    return !name.empty() && name.front() != '[' && name.front() != ';' &&
           lineBreak(name) == std::string_view::npos && name.find('=') == std::string_view::npos;
}

std::string setValue(std::string_view bytes, std::string_view section, std::string_view key,
                     std::string_view value) {
    if (!validSection(section)) throw std::invalid_argument("profile section name");
    if (!validKey(key)) throw std::invalid_argument("profile key name");
    section = text::trimmed(section);
    key = text::trimmed(key);
    value = value.substr(0, lineBreak(value));

    std::string line;
    line.reserve(key.size() + 1 + value.size());
    line.append(key).append("=").append(value);

    const Place place = locate(bytes, section, key);
    std::string out;
    out.reserve(bytes.size() + line.size() + section.size() + 8);
    if (place.keyFound) {
        out.append(bytes.substr(0, place.key.begin));
        out.append(line);
        out.append(bytes.substr(place.key.end));
    } else if (place.sectionFound) {
        out.append(bytes.substr(0, place.insertAt));
        if (place.insertAfterUnended) out.append("\r\n");
        out.append(line).append("\r\n");
        out.append(bytes.substr(place.insertAt));
    } else {
        out.append(bytes);
        if (!out.empty() && out.back() != '\n') out.append("\r\n");
        if (!out.empty() && !place.endsInBlankLine) out.append("\r\n");
        out.append("[").append(section).append("]\r\n");
        out.append(line).append("\r\n");
    }
    return out;
}

}  // namespace profile

ProfileFile::ProfileFile(std::string windowsPath)
    : windowsPath_(std::move(windowsPath)), localPath_(localPath(windowsPath_)) {}

ProfileFile::~ProfileFile() {
    // Each write was already committed by a rename; this makes the rename itself survive a
    // power cut. Once, at the end, rather than at every write: a close writes many keys.
    if (written_) syncReplacedFile(localPath_);
}

std::optional<std::string> ProfileFile::readBytes() const {
    QFile file(localPath_);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes.toStdString();
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int def) const {
    const std::optional<std::string> bytes = readBytes();
    if (!bytes) return def;
    const std::optional<std::string> value = profile::readValue(*bytes, section, key);
    return value ? profile::toInteger(*value, def) : def;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    const std::string& def) const {
    const std::optional<std::string> bytes = readBytes();
    if (!bytes) return def;
    return profile::readValue(*bytes, section, key).value_or(def);
}

void ProfileFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeString(std::string_view section, std::string_view key,
                              const std::string& value) {
    std::string bytes;
    const QFileInfo info(localPath_);
    if (info.exists()) {
        // The replacing rename would go through a read-only file (and as root anything is
        // writable), so the file's own write permission decides, as the read-only attribute
        // does on Windows.
        const bool writable = info.isFile() && info.isWritable() &&
                              (QFile::permissions(localPath_) & QFileDevice::WriteOwner);
        if (!writable) failWrite();
        // Keys and lines of others must survive: a file we cannot read is not replaced.
        std::optional<std::string> old = readBytes();
        if (!old) failWrite();
        bytes = std::move(*old);
    }
    const std::string updated = profile::setValue(bytes, section, key, value);

    // The timing application's folder may forbid new files while its settings file stays
    // writable: then no temporary file can stand beside it, and the file is written in place.
    const QFileInfo folder(info.absolutePath());
    const bool folderTakesNewFiles =
        folder.isWritable() && (QFile::permissions(folder.filePath()) & QFileDevice::WriteOwner);
    if (info.exists() && !folderTakesNewFiles) {
        writeInPlace(updated);
    } else {
        QSaveFile out(localPath_);
        out.setDirectWriteFallback(true);
        if (!out.open(QIODevice::WriteOnly)) failWrite();
        if (out.write(updated.data(), static_cast<qint64>(updated.size())) !=
            static_cast<qint64>(updated.size()))
            failWrite();
        if (!out.commit()) failWrite();
    }
    written_ = true;
}

void ProfileFile::writeInPlace(const std::string& bytes) {
    QFile out(localPath_);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) failWrite();
    const bool whole = out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       out.flush();
    out.close();
    if (!whole || out.error() != QFileDevice::NoError) failWrite();
    // Not replaced by a rename, so a cut power would leave a half-written file: put it on the
    // disk now rather than at release.
    syncFile(localPath_);
}

void ProfileFile::failWrite() const {
    throw Error(QString::fromUtf8("%1 に書き込めません").arg(text::toUnicode(windowsPath_)));
}

}  // namespace sokuho
