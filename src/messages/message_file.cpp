/*
 * Writes the message file and wraps its bytes in a multipart body, with a registry of held paths
 * between the two. A body reads the whole file into memory and counts its path as held until it is
 * destroyed; a writer asks the registry before it touches the file. The hold is that count alone,
 * since the body's file handle closes when its constructor ends. The registry has no lock, so
 * writers and bodies belong on one thread.
 */
#include "messages/message_file.h"

#include <QFileInfo>
#include <QHash>
#include <cstdio>

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "protocol/report_wire.h"

namespace sokuho {

namespace {

// Files held by live bodies, by absolute path, with the number of bodies holding each.
QHash<QString, int>& heldFiles() {
    static QHash<QString, int> held;
    return held;
}

// A canonical path resolves links and relative parts, so different spellings of one file share a
// key. It is empty for a file that doesn't exist yet, hence the fall back to the absolute path.
QString identity(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

}  // namespace

MessageFileWriter::MessageFileWriter(const QString& path) : file_(path) {
    // Must come before open(): Truncate would already have emptied the file the body holds.
    if (heldFiles().contains(identity(path)))
        throw Error(QStringLiteral("%1 を作成できません（送信中のメッセージが使用しています）")
                        .arg(displayName(path)));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("%1 を作成できません（%2）")
                        .arg(displayName(path), file_.errorString()));
}

// Good for one call per writer, as the file is closed on success and on failure.
void MessageFileWriter::writeLine(std::string_view cp932Text) {
    std::string line(cp932Text);
    line += "\r\n";
    // The buffered bytes are flushed here, not at close: a disk that refuses them must stop the
    // send instead of posting a cut-off file.
    const qint64 written = file_.write(line.data(), static_cast<qint64>(line.size()));
    if (written != static_cast<qint64>(line.size()) || !file_.flush()) {
        // Read before close(), which clears the error text.
        const QString reason = file_.errorString();
        file_.close();
        throw Error(
            QStringLiteral("%1 に書き込めません（%2）").arg(displayName(file_.fileName()), reason));
    }
    file_.close();
}

std::string multipartBoundary(const QDateTime& now) {
    // Formatted by hand: the digits must be ASCII whatever the user's locale.
    const QDate d = now.date();
    const QTime t = now.time();
    char digits[80];
    // 5 March 2024, 14:07:09.045 gives "030524140709045", 15 digits, and with the eight hyphens 23
    // characters.
    std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d%02d%02d%03d", d.month(), d.day(),
                  d.year() % 100, t.hour(), t.minute(), t.second(), t.msec());
    return std::string("--------") + digits;
}

MultipartBody::MultipartBody(const QString& path, const QDateTime& now)
    : boundary_(multipartBoundary(now)) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("%1 を開けません（%2）").arg(displayName(path), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(
            QStringLiteral("%1 を読み込めません（%2）").arg(displayName(path), file.errorString()));
    // Counted only after the read succeeded: a constructor that throws runs no destructor, so an
    // earlier count would never be taken back.
    heldPath_ = identity(path);
    ++heldFiles()[heldPath_];

    const std::string crlf = "\r\n";
    bytes_.reserve(static_cast<std::size_t>(content.size()) + 2 * boundary_.size() + 160);
    // Each delimiter line puts two more hyphens before the boundary; the last one also ends in
    // two, which closes the body.
    bytes_ += "--" + boundary_ + crlf;
    bytes_ += "Content-Disposition: form-data; name=\"";
    bytes_ += wire::kMessagePart;
    bytes_ += "\"; filename=\"";
    bytes_ += text::fromUnicode(QFileInfo(path).fileName());
    bytes_ += "\"" + crlf;
    bytes_ += "Content-Type: FILE" + crlf;
    bytes_ += crlf;
    // Appended with an explicit length, so a zero byte in the file doesn't cut the content short.
    bytes_.append(content.constData(), static_cast<std::size_t>(content.size()));
    bytes_ += crlf;
    bytes_ += "--" + boundary_ + "--" + crlf;
}

MultipartBody::~MultipartBody() {
    auto& held = heldFiles();
    const auto it = held.find(heldPath_);
    // Two bodies on one file count 2; the path is free again only when the second one goes.
    if (it != held.end() && --it.value() <= 0) held.erase(it);
}

}  // namespace sokuho
