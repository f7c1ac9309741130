#pragma once
// The one-line message file that a text message uploads, and the multipart body that carries it.
//
// While a body lives it holds its file open for reading with writing by others refused, as the
// sends rely on: a second send started while the first one lets the window handle its events
// cannot create the file anew. Where the file system gives no such sharing rule (POSIX), an
// in-process registry of held files stands in for it; every writer here consults it.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace sokuho {

// The message file's name, relative: it lies in the current working folder at the time of a send.
inline constexpr const char* kMessageFileName = "upfaileMG.txt";

// Creates the message file anew (emptied if it exists). Throws sokuho::Error when it cannot be
// created, among others while a live body holds it. The file is closed when this object goes,
// whatever path the send takes.
class MessageFileWriter {
public:
    explicit MessageFileWriter(const QString& path = QString::fromLatin1(kMessageFileName));
    MessageFileWriter(const MessageFileWriter&) = delete;
    MessageFileWriter& operator=(const MessageFileWriter&) = delete;

    // Writes the text's bytes and CR LF, then closes the file. Throws sokuho::Error when the
    // bytes do not all reach the disk.
    void writeLine(std::string_view cp932Text);

private:
    QFile file_;
};

// "--------" + MMddyy + HHmmss + zzz of the given moment: 23 characters.
std::string multipartBoundary(const QDateTime& now);

// A multipart/form-data body of one file part named "fl" with the message file's bytes as they
// are on disk, read when the body is built. The file stays held against writers until the body
// is destroyed.
class MultipartBody {
public:
    // Throws sokuho::Error when the file cannot be opened or read.
    MultipartBody(const QString& path, const QDateTime& now);
    ~MultipartBody();
    MultipartBody(const MultipartBody&) = delete;
    MultipartBody& operator=(const MultipartBody&) = delete;

    const std::string& boundary() const { return boundary_; }
    const std::string& bytes() const { return bytes_; }

private:
    QString heldPath_;
    std::string boundary_;
    std::string bytes_;
};

}  // namespace sokuho
