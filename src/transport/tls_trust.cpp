#include "transport/tls_trust.h"

#include <QFile>

#include "transport/send_failure.h"

namespace sokuho {

namespace {

SendFailure trustFailure(const QString& file, const QString& why) {
    return SendFailure(QStringLiteral("trusted certificate %1: %2").arg(file, why),
                       SendFailureKind::NeedsMending);
}

}  // namespace

QSslConfiguration TlsTrust::configuration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (certificateFile_.isEmpty()) return configuration;

    QFile file(certificateFile_);
    if (!file.open(QIODevice::ReadOnly)) throw trustFailure(certificateFile_, file.errorString());
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        throw trustFailure(certificateFile_, QStringLiteral("no PEM certificate in the file"));
    // Naming certificates of one's own replaces the store the system would have looked up on
    // demand, so the store is named too.
    if (!systemCertificates_) systemCertificates_ = QSslConfiguration::systemCaCertificates();
    configuration.setCaCertificates(*systemCertificates_ + certificates);
    return configuration;
}

}  // namespace sokuho
