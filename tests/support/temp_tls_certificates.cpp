#include "support/temp_tls_certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>

namespace sokuho::test {

namespace {

// Small and quick to make; every TLS library of today takes it.
const QStringList kNewKey{QStringLiteral("-newkey"), QStringLiteral("ec"),
                          QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
                          QStringLiteral("-nodes")};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool TempTlsCertificates::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

TempTlsCertificates::TempTlsCertificates() {
    const QString cert = dir_.filePath(QStringLiteral("ca.pem"));
    const QString key = dir_.filePath(QStringLiteral("ca.key"));
    if (!dir_.isValid() ||
        !openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                 QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Sokuho test authority"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return;
    caFile_ = cert;
    caKey_ = key;
}

TempTlsCertificates::Server TempTlsCertificates::server(const QString& name,
                                                        const QString& altNames, bool selfSigned) {
    Server server;
    const QString cert = dir_.filePath(name + QStringLiteral(".pem"));
    const QString key = dir_.filePath(name + QStringLiteral(".key"));
    const QString extensions = QStringLiteral("subjectAltName=") + altNames;
    bool made = false;
    if (selfSigned) {
        made = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kNewKey +
                       QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                   QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                                   QStringLiteral("-addext"), extensions});
    } else if (ok()) {
        const QString request = dir_.filePath(name + QStringLiteral(".csr"));
        const QString extensionFile = dir_.filePath(name + QStringLiteral(".ext"));
        QFile ext(extensionFile);
        made = ext.open(QIODevice::WriteOnly) &&
               ext.write((extensions + QStringLiteral("\nbasicConstraints=critical,CA:FALSE\n"
                                                      "keyUsage=critical,digitalSignature\n"
                                                      "extendedKeyUsage=serverAuth\n"))
                             .toUtf8()) > 0;
        ext.close();
        made = made &&
               openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + kNewKey +
                       QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                                   QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
               openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        request, QStringLiteral("-CA"), caFile_, QStringLiteral("-CAkey"), caKey_,
                        QStringLiteral("-set_serial"), QString::number(++serial_),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                        extensionFile, QStringLiteral("-out"), cert});
    }
    if (!made) return server;

    server.certificateFile = cert;
    server.keyFile = key;
    server.configuration = QSslConfiguration::defaultConfiguration();
    server.configuration.setLocalCertificate(QSslCertificate(readAll(cert), QSsl::Pem));
    server.configuration.setPrivateKey(QSslKey(readAll(key), QSsl::Ec, QSsl::Pem));
    // The server asks nothing of its clients.
    server.configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

bool TempTlsCertificates::openssl(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1: %2")
                     .arg(arguments.value(0),
                          QString::fromLocal8Bit(process.readAll()) + process.errorString());
        return false;
    }
    return true;
}

}  // namespace sokuho::test
