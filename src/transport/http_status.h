#pragma once
// What counts as delivered, for the GET and the POST alike: a final status 200-299. Any other
// fails with "HTTP <status>" and what the caller knows of it.

#include <QString>

namespace sokuho {

inline bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

// `detail` follows the status as it is: " Not Found", ": redirect to ... not followed".
inline QString statusFailureText(int status, const QString& detail = {}) {
    return QStringLiteral("HTTP %1").arg(status) + detail;
}

}  // namespace sokuho
