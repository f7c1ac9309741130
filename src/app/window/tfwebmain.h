#pragma once
// The main window. (Stand-in until the designed layout arrives: caption only.)

#include <QMainWindow>

class TFwebmain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFwebmain(QWidget* parent = nullptr);
};
