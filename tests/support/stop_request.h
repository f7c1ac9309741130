#pragma once
// Asks a test's child program to stop as the system would ask a server to: SIGTERM on Linux. A
// Windows console program hears a stop only through its console (Ctrl+C, the window's close) or
// its windows at the end of the session, none of which a test can send its child under Wine, so
// there the tests that need a stop request are left out and a child is ended hard.

#include <QProcess>

namespace sokuho::test {

// Whether requestStop() can reach a child here.
bool canRequestStop();

// Sends the request (nothing where canRequestStop() is false).
void requestStop(QProcess& process);

}  // namespace sokuho::test
