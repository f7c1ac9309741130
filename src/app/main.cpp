#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/window/tfwebmain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt's own Japanese texts for the file dialog and the standard buttons.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtJapanese);

    TFwebmain window;
    window.show();
    return app.exec();
}
