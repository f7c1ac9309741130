#pragma once
// The free and fixed text messages, over the window's controls.

#include <QObject>

#include "platform/services.h"

class TFwebmain;

class WindowMessages {
public:
    WindowMessages(TFwebmain& window, sokuho::Services& services);
    ~WindowMessages();

    void CtBm1Click(QObject* sender);
    void CuteButton2Click();

private:
    TFwebmain& window_;
    sokuho::Services& services_;
};
