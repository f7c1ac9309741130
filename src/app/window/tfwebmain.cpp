/*
 * Gives the main window its caption and starting size, frame excluded.
 */
#include "tfwebmain.h"

TFwebmain::TFwebmain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("速報データアップロード V1.033"));
    resize(460, 260);
}
