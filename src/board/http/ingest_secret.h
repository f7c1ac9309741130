#pragma once
// With --ingest-secret the board takes reports from any address, but only under a path that
// holds a random token: the uploader's base URL is the one secret. The token is made once and
// kept in the data folder, readable by its owner only, so the URL entered in the uploader stays
// valid across restarts. The board never prints it (a service manager keeps what it prints in a
// journal others may read): the operator asks for it (sokuho-board --show-uploader-url).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sokuho::board {

inline constexpr const char* kIngestSecretFileName = "ingest-secret";

// The token (32 lower-case hex digits, 128 random bits) kept in `folder`, made and stored with
// mode 0600 when there is none. A stored file that others may read is narrowed to 0600. Throws
// sokuho::Error when the file cannot be made or holds no token.
QByteArray loadOrCreateIngestToken(const QString& folder);

// The token kept in `folder`, for showing the uploader's URL on request; never makes one.
// Throws sokuho::Error when there is no file or it holds no token.
QByteArray readIngestToken(const QString& folder);

// Equality whose time depends on the lengths only, not on where the texts differ.
bool constantTimeEqual(QByteArrayView a, QByteArrayView b);

}  // namespace sokuho::board
