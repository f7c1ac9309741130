/*
 * Holds one process-wide error display, which showError calls with the finished box text, falling
 * back to a modal message box when it is empty.
 */
#include "controls/error_display.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/error.h"

namespace sokuho {
namespace {

ErrorDisplay& display() {
    static ErrorDisplay current;
    return current;
}

}  // namespace

void setErrorDisplay(ErrorDisplay d) {
    display() = std::move(d);
}

void showError(const QString& errorText) {
    const QString text = errorBoxText(errorText);
    // An empty function converts to false here.
    if (display()) {
        display()(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

}  // namespace sokuho
