#include <windows.h>

#include "app/single_window.h"

void allowOtherWindowToComeToFront() {
    // The start the user just made may hand the foreground on; the first start could not take
    // it by itself and would only flash its taskbar button.
    AllowSetForegroundWindow(ASFW_ANY);
}
