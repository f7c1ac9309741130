/*
 * Runs the openssl program to make a certificate authority and server certificates in one
 * temporary folder, then loads the results into a Qt TLS configuration. The constructor makes the
 * authority first, and its paths are kept only when that worked. server() signs with that
 * authority, or makes a self-signed certificate that does not need it. Each openssl call goes
 * through one helper, which stores the text of a failure in error_.
 */
#include "support/temp_tls_certificates.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>

namespace sokuho::test {

namespace {

// EC keys are small and quick to make; every TLS library of today takes them.
QStringList newKey(TempTlsCertificates::Key key = TempTlsCertificates::Key::Ec) {
    // -nodes leaves the key file unencrypted, so openssl asks for no passphrase and QSslKey can
    // read the file without one.
    if (key == TempTlsCertificates::Key::Rsa)
        return {QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes")};
    return {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
}

// A file that cannot be opened reads as empty bytes, from which QSslCertificate and QSslKey become
// null objects.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Searches the PATH for the program without running it.
bool TempTlsCertificates::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty();
}

TempTlsCertificates::TempTlsCertificates() {
    const QString cert = dir_.filePath(QStringLiteral("ca.pem"));
    const QString key = dir_.filePath(QStringLiteral("ca.key"));
    // The folder is tested first: when it is not valid openssl is not started, and error_ stays
    // empty.
    if (!dir_.isValid() ||
        !openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey() +
                 QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Sokuho test authority"), QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return;
    // Set only after openssl succeeded. ok() reads caFile_, so the early return above leaves it
    // false.
    caFile_ = cert;
    caKey_ = key;
}

TempTlsCertificates::Server TempTlsCertificates::server(const QString& name,
                                                        const QString& altNames, bool selfSigned,
                                                        Key keyKind) {
    Server server;
    const QString cert = dir_.filePath(name + QStringLiteral(".pem"));
    const QString key = dir_.filePath(name + QStringLiteral(".key"));
    const QString extensions = QStringLiteral("subjectAltName=") + altNames;
    bool made = false;
    // This branch works even when ok() is false, as the certificate is signed with its own new
    // key.
    if (selfSigned) {
        made = openssl(
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + newKey(keyKind) +
            QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=") + name, QStringLiteral("-addext"), extensions});
    } else if (ok()) {
        // Signing takes two steps: a request made with the new key, then the authority's signature
        // on it. The extensions go into a file for the second step, because x509 -req does not
        // copy them from a request by default.
        const QString request = dir_.filePath(name + QStringLiteral(".csr"));
        const QString extensionFile = dir_.filePath(name + QStringLiteral(".ext"));
        QFile ext(extensionFile);
        made = ext.open(QIODevice::WriteOnly) &&
               ext.write(
                   (extensions +
                    QStringLiteral("\nbasicConstraints=critical,CA:FALSE\n"
                                   "extendedKeyUsage=serverAuth\n") +
                    // An RSA key may also carry the key exchange itself.
                    (keyKind == Key::Rsa ? QStringLiteral("keyUsage=critical,digitalSignature,"
                                                          "keyEncipherment\n")
                                         : QStringLiteral("keyUsage=critical,digitalSignature\n")))
                       .toUtf8()) > 0;
        // Closing flushes the text to disk before openssl, another process, reads it.
        ext.close();
        // Each step runs only if the one before it worked. The serial is raised before use, so the
        // first signed certificate gets 2 and the next 3, and no two of this authority share one.
        made =
            made &&
            openssl(QStringList{QStringLiteral("req"), QStringLiteral("-new")} + newKey(keyKind) +
                    QStringList{QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                                QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
            openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                     QStringLiteral("-CA"), caFile_, QStringLiteral("-CAkey"), caKey_,
                     QStringLiteral("-set_serial"), QString::number(++serial_),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                     extensionFile, QStringLiteral("-out"), cert});
    }
    // On failure the caller gets a Server with empty paths and an untouched configuration.
    if (!made || !QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner)) return server;

    server.certificateFile = cert;
    server.keyFile = key;
    server.configuration = QSslConfiguration::defaultConfiguration();
    server.configuration.setLocalCertificate(QSslCertificate(readAll(cert), QSsl::Pem));
    // QSslKey has to be told the algorithm, so it follows the same keyKind that chose the
    // arguments in newKey().
    server.configuration.setPrivateKey(
        QSslKey(readAll(key), keyKind == Key::Rsa ? QSsl::Rsa : QSsl::Ec, QSsl::Pem));
    // The server asks nothing of its clients.
    server.configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return server;
}

bool TempTlsCertificates::openssl(const QStringList& arguments) {
    QProcess process;
    // openssl writes its complaints to standard error; merged, readAll() below returns them too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A program that could not start also ends here, since waitForFinished() then returns false.
    // The exit code means something only after a normal exit, so the status is checked before it.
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
