/*
 * Stacks widgets from top to bottom at the parent's full width, with a stored height for each band
 * and the leftover space for a fill. Heights live in the entry list, and setGeometry turns them
 * into positions in the order the entries were added. A divider drag goes through an event filter
 * that computes a new height and hands it to setBandHeight, which lays everything out again at
 * once.
 */
#include "app/band_layout.h"

#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

BandLayout::BandLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

BandLayout::~BandLayout() {
    // Deletes the layout items only; the widgets belong to their parent widget.
    for (const Entry& e : entries_) delete e.item;
}

void BandLayout::addBand(QWidget* band) {
    addChildWidget(band);
    entries_.append({new QWidgetItem(band), band->height()});
    invalidate();
}

void BandLayout::addFill(QWidget* fill) {
    addChildWidget(fill);
    entries_.append({new QWidgetItem(fill), -1});
    invalidate();
}

int BandLayout::bandHeight(QWidget* band) const {
    for (const Entry& e : entries_)
        if (e.item->widget() == band) return e.height;
    return -1;
}

// Negative heights mark a fill, so a fill is skipped here and a band is held at 0 or more;
// otherwise it would turn into a fill. The direct setGeometry call matters to the drag, which
// reads the widgets' current geometry on its next move.
void BandLayout::setBandHeight(QWidget* band, int height) {
    for (Entry& e : entries_)
        if (e.item->widget() == band && e.height >= 0) e.height = std::max(0, height);
    invalidate();
    if (QWidget* w = parentWidget()) setGeometry(w->contentsRect());
}

void BandLayout::addItem(QLayoutItem* item) {
    entries_.append({item, -1});
}

QLayoutItem* BandLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* BandLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    // The caller now owns the item, since the destructor no longer sees it.
    return entries_.takeAt(index).item;
}

QSize BandLayout::sizeHint() const {
    QSize s(0, 0);
    for (const Entry& e : entries_) {
        const QWidget* w = e.item->widget();
        const int h = e.height >= 0 ? e.height : (w ? w->height() : 0);
        s = QSize(std::max(s.width(), w ? w->width() : 0), s.height() + h);
    }
    return s;
}

void BandLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int top = rect.top();
    for (const Entry& e : entries_) {
        // QRect::bottom() is the last row inside, hence the + 1. With a rect of height 300 at 0
        // and bands of 40 and 100, the fill gets 299 + 1 - 140 = 160.
        const int h = e.height >= 0 ? e.height : std::max(0, rect.bottom() + 1 - top);
        // The widget directly: a layout item would stretch it to its minimum size.
        if (QWidget* w = e.item->widget())
            w->setGeometry(rect.left(), top, rect.width(), h);
        else
            e.item->setGeometry(QRect(rect.left(), top, rect.width(), h));
        top += h;
    }
}

void fillParent(QWidget* fill) {
    QWidget* parent = fill->parentWidget();
    if (!parent) return;
    auto* layout = qobject_cast<BandLayout*>(parent->layout());
    if (!layout) layout = new BandLayout(parent);
    layout->addFill(fill);
    layout->setGeometry(parent->contentsRect());
}

namespace {

class SplitterDrag : public QObject {
public:
    SplitterDrag(BandLayout* layout, QWidget* divider, QWidget* resized, int minSize)
        : QObject(divider),
          layout_(layout),
          divider_(divider),
          resized_(resized),
          minSize_(minSize) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton) return false;
                pressY_ = e->globalPosition().toPoint().y();
                startHeight_ = layout_->bandHeight(resized_);
                dragging_ = true;
                return true;
            }
            case QEvent::MouseMove: {
                if (!dragging_) return false;
                auto* e = static_cast<QMouseEvent*>(event);
                // Global coordinates, because the divider itself moves during the drag and local
                // ones would shift with it.
                const int wanted = startHeight_ + e->globalPosition().toPoint().y() - pressY_;
                // Room left for the fill below the divider.
                const QWidget* parent = divider_->parentWidget();
                const int below = parent->height() - (divider_->geometry().bottom() + 1);
                // With a band of 100, 80 below the divider and a minimum of 30, the band can grow
                // to 150. If this limit falls under minSize_, the outer max lets minSize_ win.
                const int most = resized_->height() + below - minSize_;
                layout_->setBandHeight(resized_, std::max(minSize_, std::min(wanted, most)));
                return true;
            }
            case QEvent::MouseButtonRelease:
                dragging_ = false;
                return true;
            default:
                return false;
        }
    }

private:
    BandLayout* layout_;
    QWidget* divider_;
    QWidget* resized_;
    int minSize_;
    bool dragging_ = false;
    int pressY_ = 0;
    int startHeight_ = 0;
};

}  // namespace

void makeSplitter(BandLayout* layout, QWidget* divider, QWidget* resized, int minSize) {
    // The divider is the filter's QObject parent, so it deletes the filter with itself.
    divider->installEventFilter(new SplitterDrag(layout, divider, resized, minSize));
}
