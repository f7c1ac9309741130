#include "support/stop_request.h"

namespace sokuho::test {

bool canRequestStop() {
    return false;
}

void requestStop(QProcess&) {
    // QProcess::terminate() posts WM_CLOSE to the child's windows, which a console program
    // without a window never sees.
}

}  // namespace sokuho::test
