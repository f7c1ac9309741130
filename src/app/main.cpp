#include <QApplication>

#include "app/main_window.h"
#include "app/production_services.h"
#include "app/single_window.h"
#include "platform/app_title.h"
#include "platform/drive_path.h"
#include "platform/heap_pages.h"
#include "platform/state_folder.h"
#include "settings/settings_store.h"

namespace {

void bringToFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window wakes twice a second all race long holding a large heap; large pages make each
    // wake-up cheaper. This may start the program again, so it comes before anything else.
    sokuho::preferLargeHeapPages(argv);
    QApplication app(argc, argv);
    // A second window on the same settings would follow the same log and send every line twice.
    SingleWindow single(sokuho::stateFolder(), sokuho::localPath(sokuho::iniFilePath()));
    if (!single.claim()) return 0;
    installQtJapanese(app);
    // The caption of the message and error boxes; the main window carries the taskbar button.
    ProductionServices production(sokuho::applicationTitle(QString::fromLocal8Bit(argv[0])));

    MainWindow window(production.services());
    production.setDialogParent(&window);
    QObject::connect(&single, &SingleWindow::comeToFront, &window,
                     [&window] { bringToFront(window); });
    window.show();
    return app.exec();
}
