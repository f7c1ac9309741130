#include "app/single_window.h"

// An X11 window manager lets a program raise its own window when asked.
void allowOtherWindowToComeToFront() {}
