/*
 * Ties the reports part to the window and the services it is given. Both are held by reference, so
 * both must outlive this object.
 */
#include "window_reports.h"

#include "tfwebmain.h"
#include "ui_tfwebmain.h"

WindowReports::WindowReports(TFwebmain& window, sokuho::Services& services)
    : window_(window), services_(services) {}

WindowReports::~WindowReports() = default;

void WindowReports::CtBstartClick(QObject*) {}
void WindowReports::CuteButton3Click() {}
void WindowReports::Edit5KeyDown(int&, Qt::KeyboardModifiers) {}
void WindowReports::Edit6KeyDown(int&, Qt::KeyboardModifiers) {}
void WindowReports::Edit7KeyDown(int&, Qt::KeyboardModifiers) {}
