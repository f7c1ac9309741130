#include "window_messages.h"

#include "tfwebmain.h"
#include "ui_tfwebmain.h"

WindowMessages::WindowMessages(TFwebmain& window, sokuho::Services& services)
    : window_(window), services_(services) {}

WindowMessages::~WindowMessages() = default;

void WindowMessages::CtBm1Click(QObject*) {}
void WindowMessages::CuteButton2Click() {}
