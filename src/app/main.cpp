#include <QApplication>

#include "app/main_window.h"
#include "app/production_services.h"
#include "platform/app_title.h"
#include "platform/heap_pages.h"

int main(int argc, char* argv[]) {
    // The window wakes twice a second all race long holding a large heap; large pages make each
    // wake-up cheaper. This may start the program again, so it comes before anything else.
    sokuho::preferLargeHeapPages(argv);
    QApplication app(argc, argv);
    installQtJapanese(app);
    // The caption of the message and error boxes; the main window carries the taskbar button.
    ProductionServices production(sokuho::applicationTitle(QString::fromLocal8Bit(argv[0])));

    MainWindow window(production.services());
    production.setDialogParent(&window);
    window.show();
    return app.exec();
}
