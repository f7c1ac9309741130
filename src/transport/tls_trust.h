#pragma once
// Whom a secure connection believes: the system's certificate store, and beside it the
// certificates of one PEM file that the settings may name (a venue board with a certificate of
// its own, or of its own authority). Nothing here believes less: every secure connection checks
// the server's certificate and the server's name, and there is no setting that stops it.

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <optional>

namespace sokuho {

class TlsTrust {
public:
    // The PEM file's local path; empty for the system's store alone.
    void setCertificateFile(const QString& localPath) { certificateFile_ = localPath; }
    const QString& certificateFile() const { return certificateFile_; }

    // The configuration a secure connection starts from. The file is read each time, so that a
    // certificate the operator puts right while the program runs counts at the next try. Throws
    // SendFailure (to be mended by the operator) when the file is named but cannot be read or
    // holds no certificate.
    QSslConfiguration configuration() const;

private:
    QString certificateFile_;
    mutable std::optional<QList<QSslCertificate>> systemCertificates_;  // read at first need
};

}  // namespace sokuho
