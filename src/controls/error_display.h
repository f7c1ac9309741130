#pragma once
// The general error display for errors raised inside controls (e.g. a field whose text is not a
// number when left). The window points it at its own error box.

#include <QString>
#include <functional>

namespace sokuho {

// The display receives the box text (errorBoxText already applied). An empty function restores
// the default, a modal QMessageBox over the active window.
using ErrorDisplay = std::function<void(const QString& boxText)>;
void setErrorDisplay(ErrorDisplay display);

// Shows errorText through the current display.
void showError(const QString& errorText);

}  // namespace sokuho
