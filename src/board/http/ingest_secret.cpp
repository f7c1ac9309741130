/*
 * Makes, reads back and compares the random token that guards the ingest path.
 * loadOrCreateIngestToken() writes a new token when the folder has no file for it; otherwise it
 * narrows the file's mode if needed and leaves reading and validation to readIngestToken().
 */
#include "board/http/ingest_secret.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include "platform/ascii.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Accepts exactly what toHex() makes of 16 bytes: 32 digits, with upper-case letters refused.
bool isToken(const QByteArray& text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!(ascii::isDigit(c) || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

QByteArray loadOrCreateIngestToken(const QString& folder) {
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("cannot create the data folder %1").arg(folder));
    const QString path = QDir(folder).filePath(QString::fromLatin1(kIngestSecretFileName));
    QFile file(path);
    if (!file.exists()) {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray token =
            QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
        // Made with its final mode, so the token is never readable by others, not even briefly.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly) ||
            file.write(token + '\n') != token.size() + 1 || !file.flush()) {
            // A partly written file left behind would be found at the next start and refused there
            // as holding no token.
            file.remove();
            throw Error(QStringLiteral("cannot write %1").arg(path));
        }
        file.close();
        return token;
    }
    // Qt reports the current user's rights as separate User bits beside the Owner ones, so a file
    // that is already 0600 may show both; only group and other rights, or execute bits, lead to a
    // change.
    if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        file.setPermissions(kOwnerOnly);
    return readIngestToken(folder);
}

QByteArray readIngestToken(const QString& folder) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(kIngestSecretFileName));
    QFile file(path);
    if (!file.exists())
        throw Error(QStringLiteral("no ingest secret in %1: the board makes it when started with "
                                   "--ingest-secret")
                        .arg(folder));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    // Room for the 32 digits and the line break written after them, which trimmed() takes off.
    const QByteArray token = file.read(64).trimmed();
    if (!isToken(token)) throw Error(QStringLiteral("%1 holds no token").arg(path));
    return token;
}

bool constantTimeEqual(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::max(a.size(), b.size());
    // Differing lengths set a bit that the ORs below can't clear. Without it a text and the same
    // text with a zero byte added would compare equal, as missing bytes are read as 0.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned char>(x ^ y);
    }
    return diff == 0;
}

}  // namespace sokuho::board
