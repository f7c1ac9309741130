/*
 * Reports that no close was sent; the probe then exits with 3.
 */
#include "app/close_probe_window_system.h"

bool closeAsTheWindowManagerDoes(QWidget*) {
    return false;
}
