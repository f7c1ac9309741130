#pragma once
// Throwaway certificates for a TLS server inside a test, made by openssl in a temporary folder
// that goes with the object: a certificate authority of the test's own (in no system store), and
// server certificates signed by it or by themselves, for the names the test gives.

#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

namespace sokuho::test {

class TempTlsCertificates {
public:
    struct Server {
        QString certificateFile, keyFile;  // PEM
        QSslConfiguration configuration;   // for the server's side, certificate and key set
    };

    // Whether openssl can be run here at all (a test without it is skipped, not failed).
    static bool available();

    // Makes the authority; ok() says whether that worked (openssl is there and ran).
    TempTlsCertificates();
    bool ok() const { return !caFile_.isEmpty(); }
    QString error() const { return error_; }

    // The authority's certificate (PEM), the file a client is told to trust.
    QString caFile() const { return caFile_; }

    // The server's key: EC by default; RSA where a test needs the key exchanges that only an
    // RSA key allows.
    enum class Key { Ec, Rsa };

    // A server certificate for `altNames` in openssl's subjectAltName form
    // ("IP:127.0.0.1,DNS:localhost"), signed by the authority, or by its own key when
    // `selfSigned`. `name` names its files; the key file is the owner's only, as a server's
    // private key must be. An empty certificate file when openssl failed.
    Server server(const QString& name, const QString& altNames, bool selfSigned = false,
                  Key key = Key::Ec);

private:
    bool openssl(const QStringList& arguments);

    QTemporaryDir dir_;
    QString caFile_, caKey_;
    QString error_;
    int serial_ = 1;
};

}  // namespace sokuho::test
