#pragma once
// What every test of the real main window needs: the window shown and active, as an operator's
// window is, and its controls found by their designer names.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace sokuho::test {

inline bool showActive(QWidget* window) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) return false;
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

template <class T = QWidget>
T* control(const QWidget* window, const QString& name) {
    T* found = window->findChild<T*>(name);
    if (!found) qWarning("no control %s", qPrintable(name));
    return found;
}

template <class T = QWidget>
T* control(const QWidget* window, const char* name) {
    return control<T>(window, QString::fromLatin1(name));
}

}  // namespace sokuho::test
