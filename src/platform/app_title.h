#pragma once

#include <QString>

namespace sokuho {

// The application title shown as the caption of message and error boxes: the program file's
// name up to its first dot, every character after the first in lower case; the first keeps its
// case ("SOKUHO.EXE" gives "Sokuho", "sokuho" stays "sokuho").
QString applicationTitle(const QString& programPath);

}  // namespace sokuho
