#include <QApplication>

#include "app/production_services.h"
#include "app/tfwebmain.h"
#include "platform/app_title.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    installQtJapanese(app);
    // The caption of the message and error boxes; the main window carries the taskbar button.
    ProductionServices production(sokuho::applicationTitle(QString::fromLocal8Bit(argv[0])));

    TFwebmain window(production.services());
    production.setDialogParent(&window);
    window.show();
    return app.exec();
}
