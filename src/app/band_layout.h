#pragma once
// The window's designed canvas is far larger than the window the operator sees. Controls aligned
// to the top or filling their parent follow the parent's size, but nothing ever asks the window
// for room: a cut-down window simply clips them, as the designed form does.

#include <QLayout>
#include <QList>

class BandLayout : public QLayout {
    Q_OBJECT

public:
    explicit BandLayout(QWidget* parent);
    ~BandLayout() override;

    // A band across the full width at the top, below the bands added before; it keeps the
    // height it has when added.
    void addBand(QWidget* band);
    // Takes the rest of the parent below the bands (nothing when they fill it already).
    void addFill(QWidget* fill);

    int bandHeight(QWidget* band) const;
    void setBandHeight(QWidget* band, int height);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(entries_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        int height;  // -1 for the fill
    };
    QList<Entry> entries_;
};

// Makes `fill` fill its parent's client area from now on.
void fillParent(QWidget* fill);

// Dragging `divider` (a band of `layout`) changes the height of the band just above it; neither
// it nor the fill below goes under `minSize` while there is room.
void makeSplitter(BandLayout* layout, QWidget* divider, QWidget* resized, int minSize = 30);
