/*
 * Asks the system for a process's working set, through a handle held only for the query.
 */
#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include "support/process_memory.h"

namespace sokuho::test {

qint64 residentKiB(qint64 pid) {
    const HANDLE process =
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, DWORD(pid));
    if (!process) return -1;
    PROCESS_MEMORY_COUNTERS counters = {};
    const bool read = K32GetProcessMemoryInfo(process, &counters, sizeof counters);
    // Closed before the result is looked at, so a failed query leaks no handle.
    CloseHandle(process);
    // The size comes in bytes: 5242880 gives 5120.
    return read ? qint64(counters.WorkingSetSize / 1024) : -1;
}

}  // namespace sokuho::test
