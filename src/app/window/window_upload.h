#pragma once
// The log file choice and the log follower, over the window's controls.

#include <QObject>

#include "platform/services.h"

class TFwebmain;

class WindowUpload {
public:
    WindowUpload(TFwebmain& window, sokuho::Services& services);
    ~WindowUpload();

    void Edit1DblClick();
    void CuteButton1Click();
    void Timer1Timer();

private:
    TFwebmain& window_;
    sokuho::Services& services_;
};
