#include "controls/focus.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

namespace sokuho {
namespace {

// Reasons for which Qt moves its keyboard focus while the operator stays in the control.
bool keepsLogicalFocus(Qt::FocusReason reason) {
    return reason == Qt::MenuBarFocusReason || reason == Qt::PopupFocusReason ||
           reason == Qt::ActiveWindowFocusReason;
}

class FocusTracker : public QObject {
public:
    explicit FocusTracker(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

    QWidget* current(const QWidget* within) const {
        const QWidget* window = within ? within->window() : QApplication::activeWindow();
        if (!window) window = lastWindow_;
        return window ? logical_.value(window) : nullptr;
    }

    void set(QWidget* window, QWidget* widget) {
        logical_[window] = widget;
        lastWindow_ = window;
    }

    // Ends the logical focus of the window of w (running the exit), then begins w's.
    void change(QWidget* window, QWidget* target) {
        if (QWidget* old = logical_.value(window); old && old != target) {
            set(window, nullptr);
            if (auto* client = dynamic_cast<FocusClient*>(old)) client->logicalExit();
            // The exit handler sent the focus somewhere itself: that wins.
            if (logical_.value(window)) return;
        }
        if (!target || logical_.value(window) == target) return;
        set(window, target);
        if (auto* client = dynamic_cast<FocusClient*>(target)) client->logicalEnter();
    }

    int frozen = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const auto type = event->type();
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut) || !object->isWidgetType() ||
            frozen > 0)
            return false;
        auto* widget = static_cast<QWidget*>(object);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        QWidget* window = widget->window();
        if (type == QEvent::FocusOut) {
            if (!keepsLogicalFocus(reason) && logical_.value(window) == widget)
                change(window, nullptr);
        } else if (reason != Qt::MenuBarFocusReason && reason != Qt::PopupFocusReason) {
            // A window activated with the focus on another control than the logical one: the
            // program moved the focus while the window was inactive.
            if (logical_.value(window) != widget) change(window, widget);
        }
        return false;
    }

private:
    QHash<const QWidget*, QPointer<QWidget>> logical_;
    QPointer<QWidget> lastWindow_;
};

QPointer<FocusTracker> tracker;

FocusTracker* instance() {
    if (!tracker && qApp) tracker = new FocusTracker(qApp);
    return tracker;
}

}  // namespace

void trackFocus() {
    instance();
}

QWidget* logicalFocus(const QWidget* within) {
    auto* t = instance();
    return t ? t->current(within) : nullptr;
}

void giveFocus(QWidget* target) {
    auto* t = instance();
    if (!target || !t) return;
    while (target->focusProxy()) target = target->focusProxy();
    QWidget* window = target->window();
    const bool moved = t->current(window) != target;
    t->change(window, target);
    // An exit or enter handler may have sent the focus elsewhere already.
    if (t->current(window) != target) return;
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target); edit && moved) edit->selectAll();
}

void dropLogicalFocus(const QWidget* within) {
    auto* t = instance();
    if (t && within) t->change(within->window(), nullptr);
}

void restoreQtFocus(const QWidget* within) {
    QWidget* target = logicalFocus(within);
    if (target && QApplication::focusWidget() != target && target->isVisible() &&
        target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

FocusFreeze::FocusFreeze() {
    if (auto* t = instance()) ++t->frozen;
}

FocusFreeze::~FocusFreeze() {
    if (tracker) --tracker->frozen;
}

}  // namespace sokuho
