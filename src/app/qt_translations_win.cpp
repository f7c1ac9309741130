/*
 * Builds the path from the executable's folder, not the working directory, so a QCoreApplication
 * must exist first.
 */
#include <QCoreApplication>

#include "app/qt_translations.h"

QString qtTranslationsFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}
