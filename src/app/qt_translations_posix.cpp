/*
 * Asks the Qt library in use for its own translations path.
 */
#include <QLibraryInfo>

#include "app/qt_translations.h"

QString qtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
