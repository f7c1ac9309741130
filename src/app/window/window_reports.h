#pragma once
// The status reports, the race designation and the direct sends, over the window's controls.

#include <QObject>

#include "platform/services.h"

class TFwebmain;

class WindowReports {
public:
    WindowReports(TFwebmain& window, sokuho::Services& services);
    ~WindowReports();

    void CtBstartClick(QObject* sender);
    void CuteButton3Click();
    void Edit5KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Edit6KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Edit7KeyDown(int& key, Qt::KeyboardModifiers shift);

private:
    TFwebmain& window_;
    sokuho::Services& services_;
};
