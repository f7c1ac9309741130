#pragma once
// A failed send says whether sending the same request again can mend it. A server that refused
// the request itself (a 4xx other than 408 and 429) will refuse it again, however often the
// operator retries; a secure connection that failed (a certificate that does not verify, a
// trusted certificate file that cannot be read) fails again until the operator has put it
// right; everything else (refused connections, time-outs, 5xx, answers that could not be read)
// may pass later.

#include <QString>
#include <exception>

#include "platform/error.h"
#include "transport/http_status.h"

namespace sokuho {

enum class SendFailureKind { Retryable, Permanent, NeedsMending };

class SendFailure : public Error {
public:
    // The kind is the error's own retry mark, so a caller that only knows Error reads it too.
    SendFailure(const QString& text, SendFailureKind kind) : Error(text, retryOf(kind)) {}
    SendFailureKind kind() const;

private:
    static Retry retryOf(SendFailureKind kind) {
        switch (kind) {
            case SendFailureKind::Permanent:
                return Retry::Futile;
            case SendFailureKind::NeedsMending:
                return Retry::AfterMending;
            case SendFailureKind::Retryable:
                break;
        }
        return Retry::MayHelp;
    }
};

// 408 (request timeout) and 429 (too many requests) ask to come back later.
inline SendFailureKind failureKindOfStatus(int status) {
    const bool refusedForGood = status >= 400 && status <= 499 && status != 408 && status != 429;
    return refusedForGood ? SendFailureKind::Permanent : SendFailureKind::Retryable;
}

// Any error a send raised: one that does not say otherwise may pass at a retry.
inline SendFailureKind sendFailureKind(const std::exception& e) {
    const auto* error = dynamic_cast<const Error*>(&e);
    if (error && error->retryFutile()) return SendFailureKind::Permanent;
    if (error && error->needsMending()) return SendFailureKind::NeedsMending;
    return SendFailureKind::Retryable;
}

inline SendFailureKind SendFailure::kind() const {
    return sendFailureKind(*this);
}

// An answer that is not a success, as its failure: "HTTP 404 Not Found", permanent.
inline SendFailure statusFailure(int status, const QString& reason, const QString& more = {}) {
    QString detail;
    if (!reason.isEmpty()) detail += QLatin1Char(' ') + reason;
    if (!more.isEmpty()) detail += QStringLiteral(": ") + more;
    return SendFailure(statusFailureText(status, detail), failureKindOfStatus(status));
}

}  // namespace sokuho
