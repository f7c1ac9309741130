#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/window/tfwebmain.h"
#include "controls/widget_dialogs.h"
#include "platform/app_title.h"
#include "platform/services.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The caption of the message and error boxes; the main window carries the taskbar button.
    const QString title = sokuho::applicationTitle(QString::fromLocal8Bit(argv[0]));

    // Qt's own Japanese texts for the file dialog and the standard buttons.
    QTranslator qtJapanese;
    if (qtJapanese.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtJapanese);

    sokuho::SystemClock clock;
    sokuho::EventLoopWaiter waiter;
    sokuho::HttpNavigator navigator;
    sokuho::HttpPoster poster;
    sokuho::WidgetDialogs dialogs(title);
    sokuho::Services services{clock, waiter, navigator, poster, dialogs};

    TFwebmain window(services);
    dialogs.setParent(&window);
    window.show();
    return app.exec();
}
