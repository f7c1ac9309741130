#pragma once
// A captionless frame of radio buttons in columns, addressed by item index.

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class RadioGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)

public:
    explicit RadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);

    // -1 when no item is selected.
    int itemIndex() const;
    // Clamped to -1..count-1; emits clicked() when the selection changes to an item.
    void setItemIndex(int index);

    int count() const { return int(items_.size()); }
    QString itemText(int index) const;
    QRadioButton* button(int index) const;

signals:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void fitCaption(QRadioButton* button);
    void updateFocusProxy();

    QStringList items_;
    int columns_ = 1;
    QGridLayout* grid_ = nullptr;
    QButtonGroup* group_ = nullptr;
    bool quiet_ = false;
};
