#include "controls/page_control.h"

#include <QTimer>

#include "controls/focus.h"

PageControl::PageControl(QWidget* parent) : QStackedWidget(parent) {
    sokuho::trackFocus();
}

void PageControl::setActivePage(int index) {
    if (index == currentIndex() || index < 0 || index >= count()) return;
    QWidget* oldPage = currentWidget();
    QWidget* focused = sokuho::logicalFocus(this);
    const bool leaving = focused && oldPage && oldPage->isAncestorOf(focused);
    if (leaving) sokuho::dropLogicalFocus(this);
    {
        // Qt moves its focus off the hidden page by itself; that is not the operator's move.
        sokuho::FocusFreeze freeze;
        setCurrentIndex(index);
    }
    emit pageShown(index);
    if (leaving) {
        QWidget* now = sokuho::logicalFocus(this);
        if (!now || oldPage->isAncestorOf(now)) {
            if (QWidget* first = firstTabStop(index)) sokuho::giveFocus(first);
        }
    }
    // A menu bar that took the keyboard for this switch hands Qt's focus back to the widget it
    // took it from, perhaps on the hidden page, after the action returns; put it right after.
    QTimer::singleShot(0, this, [this] { sokuho::restoreQtFocus(this); });
}

QWidget* PageControl::firstTabStop(int index) const {
    QWidget* page = widget(index);
    if (!page) return nullptr;
    // Tab order is the window's focus chain; the first of the page's widgets met from the
    // window's start is the page's first tab stop.
    QWidget* start = window();
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() &&
            w->isEnabled() && w->isVisibleTo(page))
            return w;
    }
    return nullptr;
}
