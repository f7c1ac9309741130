/*
 * Stores a log's delivered-line fingerprints and learned URL as a small text file, and reads them
 * back. Saving writes a header, the path, the URL, a line count and one fingerprint per line;
 * loading checks these in the same order and gives up on the first mismatch. Both find the file
 * through fileFor(), so the same absolute path leads to the same checkpoint.
 */
#include "upload/follow_checkpoint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/state_folder.h"
#include "upload/line_fingerprint.h"

namespace sokuho {

namespace {

constexpr const char* kHeader = "sokuho follow checkpoint 1";
// Far above any race's log; a count beyond it marks a damaged file, not a reason to allocate.
constexpr qsizetype kMaxLines = 50'000'000;

QString absolute(const QString& logPath) {
    return QFileInfo(logPath).absoluteFilePath();
}

// The path is made absolute before hashing, so a relative and an absolute spelling of it share one
// file.
QString fileFor(const QString& logPath) {
    const QByteArray key = absolute(logPath).toUtf8();
    const std::uint64_t name = lineFingerprint(std::string_view(key.constData(), key.size()));
    return checkpointFolder() +
           QStringLiteral("/follow-%1.txt").arg(QString::number(name, 16).rightJustified(16, u'0'));
}

std::optional<QByteArray> field(const QByteArray& line, const QByteArray& name) {
    if (!line.startsWith(name + ' ')) return std::nullopt;
    // An empty value gives an empty array rather than nothing, so a checkpoint without a learned
    // URL still loads.
    return line.mid(name.size() + 1);
}

}  // namespace

QString checkpointFolder() {
    return stateFolder();
}

std::optional<FollowCheckpoint> loadCheckpoint(const QString& logPath) {
    QFile file(fileFor(logPath));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    // header, path, url, count, the fingerprints, and the empty rest after the final break
    if (lines.size() < 5 || lines[0] != kHeader || !lines.back().isEmpty()) return std::nullopt;

    FollowCheckpoint checkpoint;
    const std::optional<QByteArray> path = field(lines[1], "path");
    const std::optional<QByteArray> url = field(lines[2], "url");
    const std::optional<QByteArray> count = field(lines[3], "lines");
    if (!path || !url || !count) return std::nullopt;
    checkpoint.logPath = QString::fromUtf8(QByteArray::fromPercentEncoding(*path));
    // Two paths may share a file name; only the checkpoint of this very log counts.
    if (checkpoint.logPath != absolute(logPath)) return std::nullopt;
    checkpoint.learnedUrl = QByteArray::fromPercentEncoding(*url).toStdString();

    bool ok = false;
    const qsizetype n = count->toLongLong(&ok);
    // Four head lines, n fingerprints and the empty rest make n + 5: with 2 fingerprints the split
    // must give 7 pieces. A truncated file fails here.
    if (!ok || n < 0 || n > kMaxLines || lines.size() != n + 5) return std::nullopt;
    checkpoint.fingerprints.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray& hex = lines[4 + i];
        const std::uint64_t value = hex.toULongLong(&ok, 16);
        // The writer pads to 16 digits, so a shorter or longer entry means damage even when it
        // parses as hex.
        if (!ok || hex.size() != 16) return std::nullopt;
        checkpoint.fingerprints.push_back(value);
    }
    return checkpoint;
}

std::optional<QString> saveCheckpoint(const FollowCheckpoint& checkpoint) {
    const QString folder = checkpointFolder();
    if (!QDir().mkpath(folder)) return QStringLiteral("%1 を作れません").arg(folder);

    QByteArray out;
    out.reserve(64 + static_cast<qsizetype>(checkpoint.fingerprints.size()) * 17);
    out += kHeader;
    // Percent-encoding turns line breaks inside the path or URL into escapes, so each value stays
    // on its own line.
    out += "\npath " + absolute(checkpoint.logPath).toUtf8().toPercentEncoding();
    out += "\nurl " + QByteArray::fromStdString(checkpoint.learnedUrl).toPercentEncoding();
    out += "\nlines " + QByteArray::number(qsizetype(checkpoint.fingerprints.size())) + '\n';
    for (const std::uint64_t fp : checkpoint.fingerprints)
        out += QByteArray::number(qulonglong(fp), 16).rightJustified(16, '0') + '\n';

    QSaveFile file(fileFor(checkpoint.logPath));
    // The old checkpoint is replaced only by commit(); a failed open or a short write returns
    // before it and leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return std::nullopt;
}

}  // namespace sokuho
