/*
 * Cuts the program's file name at its first dot, then lowers the rest: "MY.APP.EXE" becomes "MY",
 * then "My".
 */
#include "platform/app_title.h"

#include <QFileInfo>

namespace sokuho {

QString applicationTitle(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
}

}  // namespace sokuho
