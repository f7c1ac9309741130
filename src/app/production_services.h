#pragma once
// What the program runs on outside tests: the real clock, waits, network and dialogs, and Qt's
// own Japanese texts. main() and the start-up benchmark share it, so they start alike.

#include <QCoreApplication>
#include <QString>

#include "controls/widget_dialogs.h"
#include "platform/services.h"
#include "transport/http_navigator.h"
#include "transport/http_poster.h"

// Qt's own Japanese texts for the file dialog and the standard buttons, where installed.
void installQtJapanese(QCoreApplication& app);

class ProductionServices {
public:
    explicit ProductionServices(const QString& applicationTitle) : dialogs_(applicationTitle) {}
    sokuho::WindowServices& services() { return services_; }
    // The boxes are shown over the main window once it exists.
    void setDialogParent(QWidget* window) { dialogs_.setParent(window); }

private:
    sokuho::SystemClock clock_;
    sokuho::EventLoopWaiter waiter_;
    sokuho::HttpNavigator navigator_;
    sokuho::HttpPoster poster_;
    sokuho::WidgetDialogs dialogs_;
    sokuho::WindowServices services_{clock_, waiter_, navigator_, poster_, dialogs_};
};
