#pragma once
// How a time limit reads in a failure text: "10 s" for whole seconds, else "300 ms".

#include <QString>

namespace sokuho {

inline QString timeLimitText(int ms) {
    if (ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

}  // namespace sokuho
