#pragma once
// What the board shows a client over TLS: its certificate (with the chain up to, not counting,
// the root) and the private key, from PEM files. The key file must be its owner's alone. TLS 1.2
// or later, and on TLS 1.2 only suites with forward secrecy and an AEAD cipher (ECDHE with AES-GCM
// or ChaCha20-Poly1305), where the TLS library lets the program choose (see tls_identity.cpp).

#include <QSslConfiguration>
#include <QString>

namespace sokuho::board {

// The server's TLS configuration; throws an Error saying what is wrong with either file.
QSslConfiguration loadTlsIdentity(const QString& certificateFile, const QString& keyFile);

}  // namespace sokuho::board
