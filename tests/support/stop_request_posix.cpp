/*
 * Passes the stop request on through QProcess, without waiting for the child's exit.
 */
#include "support/stop_request.h"

namespace sokuho::test {

bool canRequestStop() {
    return true;
}

void requestStop(QProcess& process) {
    process.terminate();  // SIGTERM
}

}  // namespace sokuho::test
