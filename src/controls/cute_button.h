#pragma once
// The colour push button: paints its own face and bevels in its own colours, shows hover, focus
// and press by its outer bevel, clicks from the mouse, Space, Enter and its accelerator, and can
// drop a menu down under itself, at once or after the press has been held for a while.

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "controls/focus.h"

class TCuteButton;

// The pending delayed drop-down of one button; fires once.
class TCuteButtonTimer : public QTimer {
    Q_OBJECT

public:
    explicit TCuteButtonTimer(TCuteButton* button);
    TCuteButton* button() const { return button_; }
    // The tick: stops the timer and lets the button decide whether to drop its menu down.
    void fire();

private:
    TCuteButton* button_;
};

class TCuteButton : public QWidget, public sokuho::FocusClient {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(Layout layout READ captionLayout WRITE setLayout)
    Q_PROPERTY(int marginX READ marginX WRITE setMarginX)
    Q_PROPERTY(int marginY READ marginY WRITE setMarginY)
    Q_PROPERTY(int bevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(bool flat READ flat WRITE setFlat)
    Q_PROPERTY(bool showFocusRect READ showFocusRect WRITE setShowFocusRect)
    Q_PROPERTY(bool useDisabledColor READ useDisabledColor WRITE setUseDisabledColor)
    Q_PROPERTY(QColor disabledColor READ disabledColor WRITE setDisabledColor)
    Q_PROPERTY(QColor bevelHighlightColor READ bevelHighlightColor WRITE setBevelHighlightColor)
    Q_PROPERTY(QColor bevelShadowColor READ bevelShadowColor WRITE setBevelShadowColor)
    Q_PROPERTY(bool tabFocusUp READ tabFocusUp WRITE setTabFocusUp)
    Q_PROPERTY(bool egnoreContClick READ egnoreContClick WRITE setEgnoreContClick)
    Q_PROPERTY(int dropDownDelay READ dropDownDelay WRITE setDropDownDelay)

public:
    enum class Bevel { None, Lowered, Raised, Space };
    Q_ENUM(Bevel)
    enum Layout { Top, Center, Bottom };
    Q_ENUM(Layout)

    // The fixed system colours, so the faces render the same everywhere.
    static const QColor btnFace;       // (240,240,240)
    static const QColor btnHighlight;  // (255,255,255)
    static const QColor btnShadow;     // (160,160,160)
    static const QColor gray;          // (128,128,128)

    explicit TCuteButton(QWidget* parent = nullptr);
    ~TCuteButton() override;

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& color);
    // "&" marks the accelerator ("&&" is a plain ampersand).
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Horizontal part only: left, right or centre.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    Layout captionLayout() const { return layout_; }
    void setLayout(Layout layout);
    void setLayout(int layout) { setLayout(static_cast<Layout>(layout)); }
    using QWidget::setLayout;
    // -1 means no margin; anything below -1 is stored as -1.
    int marginX() const { return marginX_; }
    void setMarginX(int margin);
    int marginY() const { return marginY_; }
    void setMarginY(int margin);
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int width);
    bool flat() const { return flat_; }
    void setFlat(bool flat);
    bool showFocusRect() const { return showFocusRect_; }
    void setShowFocusRect(bool show);
    bool useDisabledColor() const { return useDisabledColor_; }
    void setUseDisabledColor(bool use);
    QColor disabledColor() const { return disabledColor_; }
    void setDisabledColor(const QColor& color);
    QColor bevelHighlightColor() const { return bevelHighlightColor_; }
    void setBevelHighlightColor(const QColor& color);
    QColor bevelShadowColor() const { return bevelShadowColor_; }
    void setBevelShadowColor(const QColor& color);
    bool tabFocusUp() const { return tabFocusUp_; }
    void setTabFocusUp(bool up) { tabFocusUp_ = up; }
    bool egnoreContClick() const { return egnoreContClick_; }
    void setEgnoreContClick(bool ignore) { egnoreContClick_ = ignore; }
    int dropDownDelay() const { return dropDownDelay_; }
    void setDropDownDelay(int ms) { dropDownDelay_ = ms; }
    QMenu* dropDownMenu() const { return dropDownMenu_; }
    void setDropDownMenu(QMenu* menu);

    // The click step, exactly as a mouse click runs it.
    void click();

    Bevel bevelOuter() const { return bevelOuter_; }
    Bevel bevelInner() const { return bevelInner_; }
    // Where the caption is laid out in the current state (after margins and the press shift).
    QRect captionRect() const;
    // The pending delayed drop-down, if any.
    TCuteButtonTimer* dropDownTimer() const { return dropDownTimer_; }
    // True while the button holds the logical focus.
    bool isFocused() const { return focused_; }

    QSize sizeHint() const override { return QSize(75, 25); }

    void logicalEnter() override;
    void logicalExit() override;

signals:
    void clicked();
    void entered();
    void exited();

protected:
    virtual void startDropDown();
    virtual void showDropDownMenu();
    virtual void mouseEnter();
    virtual void mouseLeave();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TCuteButtonTimer;
    void dropDownTimerFired();
    void discardDropDownTimer();
    void setBevelOuter(Bevel bevel);
    Bevel restingFocusBevel() const;
    void keyboardPress();
    void leftButtonUp(const QPoint& pos);
    void spaceUp();
    void updateShortcut();
    QChar accelerator() const;

    QColor color_;
    QColor fontColor_{Qt::black};
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    Layout layout_ = Center;
    int marginX_ = -1;
    int marginY_ = -1;
    int bevelWidth_ = 1;
    bool flat_ = false;
    bool showFocusRect_ = false;
    bool useDisabledColor_ = false;
    QColor disabledColor_;
    QColor bevelHighlightColor_;
    QColor bevelShadowColor_;
    bool tabFocusUp_ = true;
    bool egnoreContClick_ = false;
    int dropDownDelay_ = 0;
    QPointer<QMenu> dropDownMenu_;

    Bevel bevelOuter_ = Bevel::None;
    Bevel bevelInner_ = Bevel::Raised;
    bool skipNextClick_ = false;
    bool spaceDown_ = false;
    bool keyboardDropDown_ = false;
    bool leftDown_ = false;    // a left press on the button that has not been released
    bool clickArmed_ = false;  // that press may end in a click (a double click's second may not)
    bool inClick_ = false;     // the handler is running with clicks ignored
    bool focused_ = false;
    TCuteButtonTimer* dropDownTimer_ = nullptr;
    int shortcutId_ = 0;
};
