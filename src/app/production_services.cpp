/*
 * Loads Qt's Japanese texts into the application; when loading fails, nothing is installed and the
 * program carries on.
 */
#include "app/production_services.h"

#include <QLocale>
#include <QTranslator>

#include "app/qt_translations.h"

void installQtJapanese(QCoreApplication& app) {
    // Parented to app because installTranslator() takes no ownership.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         qtTranslationsFolder()))
        app.installTranslator(translator);
    else
        delete translator;
}
