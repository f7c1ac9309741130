#include "board/http/tls_identity.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>

#include "board/private_file.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

// TLS 1.3 has only forward-secret AEAD suites. Of TLS 1.2's, those of an ephemeral
// elliptic-curve key exchange with AES-GCM or ChaCha20-Poly1305: a static RSA key exchange lets
// whoever gets the key later read every session recorded before, and CBC suites have a history
// of padding oracles (Lucky 13) and come with SHA-1. What any browser of the last years offers.
bool forwardSecretAead(const QSslCipher& cipher) {
    static const QRegularExpression tls12(
        QStringLiteral("^ECDHE-(RSA|ECDSA)-(AES(128|256)-GCM-SHA(256|384)|CHACHA20-POLY1305)$"));
    if (cipher.protocol() == QSsl::TlsV1_3) return cipher.name().startsWith(QLatin1String("TLS_"));
    return tls12.match(cipher.name()).hasMatch();
}

// The suites the server takes, out of those the TLS library offers, in its order. Windows'
// Schannel names no suites to Qt 6.4 (it lists one stand-in per protocol and ignores a choice):
// there the system's own policy chooses, and the list stays as it is.
void takeForwardSecretAeadOnly(QSslConfiguration& config) {
    QList<QSslCipher> kept;
    for (const QSslCipher& cipher : config.ciphers())
        if (forwardSecretAead(cipher)) kept << cipher;
    if (!kept.isEmpty()) config.setCiphers(kept);
}

}  // namespace

QSslConfiguration loadTlsIdentity(const QString& certificateFile, const QString& keyFile) {
    QFile file(certificateFile);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read the certificate file %1").arg(certificateFile));
    const QList<QSslCertificate> chain = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (chain.isEmpty())
        throw Error(QStringLiteral("the certificate file %1 holds no PEM certificate")
                        .arg(certificateFile));

    const QByteArray pem = readPrivateFile(keyFile, QStringLiteral("key file"), 1 << 20);
    QSslKey key;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key = QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull()) break;
    }
    if (key.isNull())
        throw Error(
            QStringLiteral("the key file %1 holds no unencrypted PEM private key").arg(keyFile));

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain);
    config.setPrivateKey(key);
    config.setProtocol(QSsl::TlsV1_2OrLater);
    takeForwardSecretAeadOnly(config);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    return config;
}

}  // namespace sokuho::board
