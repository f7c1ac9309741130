#pragma once
// The close a window manager sends when the operator clicks the close box, sent by the probe to
// its own window: the program sees it as the window system's input, not as a call.

class QWidget;

// False when this build cannot send one (no X11 here, or the window is not on an X server).
bool closeAsTheWindowManagerDoes(QWidget* window);
