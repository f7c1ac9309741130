/*
 * Ends error texts for display: "Failed!" stays, "Failed?" becomes "Failed?.".
 */
#include "platform/error.h"

namespace sokuho {

QString errorBoxText(const QString& errorText) {
    if (errorText.isEmpty() || errorText.back().unicode() <= u'.') return errorText;
    return errorText + QLatin1Char('.');
}

}  // namespace sokuho
