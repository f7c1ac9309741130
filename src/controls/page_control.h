#pragma once
// Pages without tab buttons; the program switches them. The control the operator was in gets its
// exit before the new page shows, and the focus then lands on the new page.

#include <QStackedWidget>

class PageControl : public QStackedWidget {
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);

    int activePage() const { return currentIndex(); }
    // Does nothing when index is already active. Otherwise: exit of the focused control if it
    // lies on the page being left, show the new page, pageShown(index), then (unless a handler
    // moved it) the focus to the new page's first tab stop. Works from a keyboard menu action.
    void setActivePage(int index);

    // The first widget on page index, in tab order, that can take the focus; null if none.
    QWidget* firstTabStop(int index) const;

signals:
    void pageShown(int index);
};
