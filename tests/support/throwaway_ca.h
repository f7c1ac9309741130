#pragma once
// A certificate authority made for one test run with the openssl program, and a board
// certificate it signed for 127.0.0.1 and localhost, in a folder of the caller's. Nothing is
// trusted beyond the test: the caller adds ca.pem where it wants it trusted.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sokuho::test {

class ThrowawayCa {
public:
    // Makes ca.pem, board.pem and board.key (mode 600) in `dir`; false with the reason in
    // `failure` when openssl could not.
    bool make(const QString& dir) {
        dir_ = QDir(dir);
        QFile ext(dir_.filePath(QStringLiteral("board.ext")));
        if (!ext.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write board.ext"));
        ext.write(
            "basicConstraints=CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        const QString ec = QStringLiteral("ec_paramgen_curve:prime256v1");
        return run({"req", "-x509", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout",
                    path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                    "/CN=Throwaway test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
               run({"req", "-newkey", "ec", "-pkeyopt", ec, "-nodes", "-keyout", path("board.key"),
                    "-out", path("board.csr"), "-subj", "/CN=localhost"}) &&
               run({"x509", "-req", "-in", path("board.csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-CAcreateserial", "-out", path("board.pem"), "-days", "2",
                    "-extfile", path("board.ext")}) &&
               QFile::setPermissions(path("board.key"), QFile::ReadOwner | QFile::WriteOwner);
    }

    // After make(): a second board certificate of the same CA with an RSA key (board-rsa.pem,
    // board-rsa.key), for the key exchanges that only an RSA key allows.
    bool makeRsa() {
        return run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", path("board-rsa.key"),
                    "-out", path("board-rsa.csr"), "-subj", "/CN=localhost"}) &&
               run({"x509", "-req", "-in", path("board-rsa.csr"), "-CA", path("ca.pem"), "-CAkey",
                    path("ca.key"), "-CAcreateserial", "-out", path("board-rsa.pem"), "-days", "2",
                    "-extfile", path("board.ext")}) &&
               QFile::setPermissions(path("board-rsa.key"), QFile::ReadOwner | QFile::WriteOwner);
    }

    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    QString caFile() const { return path("ca.pem"); }
    QString certificateFile() const { return path("board.pem"); }
    QString keyFile() const { return path("board.key"); }

    QString failure;

private:
    bool run(const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
            return fail(QStringLiteral("openssl %1: %2")
                            .arg(arguments.first(),
                                 QString::fromLocal8Bit(openssl.readAllStandardError())));
        return true;
    }
    bool fail(const QString& text) {
        failure = text;
        return false;
    }

    QDir dir_;
};

}  // namespace sokuho::test
