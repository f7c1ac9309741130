// A gallery of the controls in their states, for looking at them: run it on a display, or with
// --screenshot <file.png> to save the window as a picture and quit.

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "controls/cute_button.h"
#include "controls/int_edit.h"
#include "controls/mask_edit.h"
#include "controls/radio_group.h"

namespace {

// Shows a button in one of its states without the mouse or keyboard.
class StateButton : public TCuteButton {
public:
    using TCuteButton::TCuteButton;
    // Calls the button's own handler, so the look appears without a pointer over the widget.
    void hover() { mouseEnter(); }
    // No release follows, so the button stays down for as long as the gallery is open. The point
    // (3, 3) lies inside the 89 by 20 button, and the event is given the matching screen position.
    void press() {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(3, 3), mapToGlobal(QPointF(3, 3)),
                      Qt::LeftButton, Qt::LeftButton, {});
        mousePressEvent(&e);
    }
};

// Falls back to the family of the system's general font where Tahoma is not installed. The size is
// set afterwards, so it is 8 points either way.
QFont designFont() {
    QFont font(QFontDatabase::families().contains(QStringLiteral("Tahoma"))
                   ? QStringLiteral("Tahoma")
                   : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setPointSize(8);
    return font;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set before the first widget is made, so that the controls are laid out and drawn with this
    // font from the start.
    QApplication::setFont(designFont());
    QWidget window;
    window.setWindowTitle(QStringLiteral("controls gallery"));
    auto* grid = new QGridLayout(&window);
    int row = 0;
    // The row number goes up in the second addWidget, after the label has used it, so a label and
    // its control share a row. The layout makes both children of the window, which deletes them at
    // the end.
    auto addRow = [&](const QString& what, QWidget* w) {
        grid->addWidget(new QLabel(what), row, 0);
        grid->addWidget(w, row++, 1, Qt::AlignLeft);
    };
    auto button = [](const QString& caption, QColor face = TCuteButton::btnFace,
                     QColor text = Qt::black) {
        auto* b = new StateButton;
        b->setCaption(caption);
        b->setColor(face);
        b->setFontColor(text);
        b->setFixedSize(89, 20);
        return b;
    };

    addRow(QStringLiteral("rest"), button(QStringLiteral("&Send")));
    auto* hot = button(QStringLiteral("hover"));
    addRow(QStringLiteral("mouse over"), hot);
    auto* pressed = button(QStringLiteral("pressed"));
    addRow(QStringLiteral("pressed"), pressed);
    auto* focused = button(QStringLiteral("focus &rect"));
    focused->setShowFocusRect(true);
    addRow(QStringLiteral("focused, focus rect"), focused);
    auto* flat = button(QStringLiteral("flat"));
    flat->setFlat(true);
    addRow(QStringLiteral("flat"), flat);
    auto* disabled = button(QStringLiteral("disabled"));
    disabled->setEnabled(false);
    addRow(QStringLiteral("disabled"), disabled);
    // The same disabled state as the row above, but with the separate disabled colour switched on,
    // so the two can be compared side by side.
    auto* disabledColour = button(QStringLiteral("disabled"));
    disabledColour->setUseDisabledColor(true);
    disabledColour->setEnabled(false);
    addRow(QStringLiteral("disabled colour"), disabledColour);
    auto* left = button(QStringLiteral("left, margin 4"));
    left->setAlignment(Qt::AlignLeft);
    left->setMarginX(4);
    addRow(QStringLiteral("left aligned"), left);
    addRow(QStringLiteral("status, plain"),
           button(QStringLiteral("NEXT スタート"), QColor(0, 0, 255), Qt::white));
    auto* highlighted =
        button(QStringLiteral("スタート棄権"), QColor(0, 255, 255), QColor(0, 0, 128));
    addRow(QStringLiteral("status, focused"), highlighted);
    auto* big = button(QStringLiteral("タイムの送信"), QColor(0, 0, 255), Qt::white);
    // Overrides the 89 by 20 that the helper has already fixed.
    big->setFixedSize(95, 20);
    addRow(QStringLiteral("status, wide"), big);

    auto* number = new TintEdit;
    number->setFixedWidth(27);
    number->setValue(42);
    addRow(QStringLiteral("integer edit"), number);
    auto* time = new MaskEdit;
    time->setFixedWidth(49);
    addRow(QStringLiteral("time (empty)"), time);
    auto* runs = new RadioGroup;
    runs->setItems({QStringLiteral("1st run"), QStringLiteral("2nd run")});
    runs->setItemIndex(0);
    runs->setFixedSize(80, 62);
    addRow(QStringLiteral("radio group"), runs);

    // The states are applied after the window is shown: the press maps its point to the screen,
    // and focus can take effect only in a visible window.
    window.show();
    hot->hover();
    pressed->press();
    focused->setFocus(Qt::TabFocusReason);
    // Called directly as well, so that the entered state does not hang on the window system making
    // the window active.
    focused->logicalEnter();

    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    // Without a file name after the option the gallery simply opens, as it does without the
    // option.
    if (at >= 0 && at + 1 < args.size()) {
        // The timer fires once exec() is running, and the 200 ms leave time for layout and
        // painting before the picture is taken. The file's suffix chooses the picture format.
        QTimer::singleShot(200, &window, [&window, file = args[at + 1]] {
            window.grab().save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}
