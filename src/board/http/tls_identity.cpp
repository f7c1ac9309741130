#include "board/http/tls_identity.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

#include "board/private_file.h"
#include "platform/error.h"

namespace sokuho::board {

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
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    return config;
}

}  // namespace sokuho::board
