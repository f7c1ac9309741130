#pragma once
// How much memory another process holds now, for tests that bound a program's size.

#include <QtGlobal>

namespace sokuho::test {

// The resident size (Linux: VmRSS; Windows: the working set) of process `pid` in KiB; -1 when it
// cannot be read.
qint64 residentKiB(qint64 pid);

}  // namespace sokuho::test
