/*
 * Reads a process's resident size out of its status text under /proc.
 */
#include <QFile>

#include "support/process_memory.h"

namespace sokuho::test {

qint64 residentKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // A line "VmRSS:    5120 kB" gives 5120; without such a line the result is -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

}  // namespace sokuho::test
