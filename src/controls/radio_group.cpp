#include "controls/radio_group.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/focus.h"

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent) {
    sokuho::trackFocus();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An etched line like a caption-less group box, without the box's own inner padding.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    outer->addWidget(frame);
    grid_ = new QGridLayout(frame);
    // Narrow groups (the run selector is 62 pixels wide) must still show whole captions.
    grid_->setContentsMargins(2, 0, 0, 0);
    grid_->setSpacing(0);
    group_ = new QButtonGroup(this);
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // An item newly selected by the operator (mouse, Space, arrows) is the group's click; a
        // click on the item already selected changes nothing and says nothing.
        if (checked) updateFocusProxy();
        if (checked && !quiet_) emit clicked();
    });
}

void RadioGroup::setItems(const QStringList& items) {
    items_ = items;
    rebuild();
}

void RadioGroup::setColumns(int columns) {
    columns_ = qMax(1, columns);
    rebuild();
}

void RadioGroup::rebuild() {
    const int selected = itemIndex();
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    // Items fill the columns top to bottom, then left to right.
    const int n = count();
    const int rows = qMax(1, (n + columns_ - 1) / columns_);
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(items_[i]);
        b->setStyleSheet(QStringLiteral("QRadioButton { spacing: 2px; }"));
        b->installEventFilter(this);
        group_->addButton(b, i);
        grid_->addWidget(b, i % rows, i / rows);
    }
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
    quiet_ = true;
    if (selected >= 0 && selected < n) group_->button(selected)->setChecked(true);
    quiet_ = false;
    updateFocusProxy();
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::ParentChange)
        if (auto* b = qobject_cast<QRadioButton*>(watched)) fitCaption(b);
    return QWidget::eventFilter(watched, event);
}

// The designed sizes were made for a narrow font. Where a wider one stands in for it, a caption
// that would be cut ("1st ru") is drawn condensed instead, down to three quarters of its width.
void RadioGroup::fitCaption(QRadioButton* button) {
    QFont fitted = font();
    const int decoration =
        button->sizeHint().width() - QFontMetrics(button->font()).horizontalAdvance(button->text());
    const int room = button->width() - decoration;
    const int text = QFontMetrics(fitted).horizontalAdvance(button->text());
    // Widths do not shrink in proportion (whole pixels, the faces a font has), so the stretch
    // narrows on until the caption fits.
    for (int stretch = qBound(75, 100 * room / qMax(1, text), 100);
         stretch >= 75 && QFontMetrics(fitted).horizontalAdvance(button->text()) > room;
         stretch -= 5)
        fitted.setStretch(stretch);
    if (button->font() == fitted) return;
    button->setFont(fitted);
}

void RadioGroup::updateFocusProxy() {
    // Focus given to the group goes to its selected item, or the first when none is selected.
    QAbstractButton* target = group_->checkedButton();
    if (!target) target = group_->button(0);
    setFocusProxy(target);
}

int RadioGroup::itemIndex() const {
    return group_->checkedId();
}

void RadioGroup::setItemIndex(int index) {
    index = qBound(-1, index, count() - 1);
    const int current = itemIndex();
    if (index == current) return;
    quiet_ = true;
    if (index < 0) {
        // An exclusive group refuses to uncheck its last item.
        group_->setExclusive(false);
        group_->button(current)->setChecked(false);
        group_->setExclusive(true);
        updateFocusProxy();
    } else {
        group_->button(index)->setChecked(true);
    }
    quiet_ = false;
    if (index >= 0) emit clicked();
}

QString RadioGroup::itemText(int index) const {
    return items_.value(index);
}

QRadioButton* RadioGroup::button(int index) const {
    return static_cast<QRadioButton*>(group_->button(index));
}
