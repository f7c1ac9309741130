#pragma once
// Large pages for the heap. A window that follows a large web log keeps most of its memory on
// the heap for as long as a race lasts (the send log, the result panel, the last read: some
// 150 MB at 10 MB of log). On the virtual machines we measured, every wake-up of a sleeping
// process cost in proportion to how many small pages it had: 200 MB in 4 kB pages took 0.9 ms
// per wake-up after a sleep of 500 ms, the same memory in 2 MB pages 0.07 ms. The follower wakes
// twice a second all race long, so that was most of its idle cost.
//
// The C library backs its heap with transparent huge pages when its tunable
// glibc.malloc.hugetlb=1 is set, which it reads only as the program starts; where the kernel
// gives such pages only to those who ask ("madvise", a common default), the program starts
// itself again with the tunable set before anything else runs. Setting the tunable, to 0 or
// 1, in GLIBC_TUNABLES before the start leaves the choice to whoever set it. On Windows the
// program runs with the heap it is given (heap_pages_win.cpp says why).

#include <optional>
#include <string>
#include <string_view>

namespace sokuho {

// The value GLIBC_TUNABLES should take so that the heap is backed by large pages, or nothing
// when it is best left alone: the kernel's mode (the text of
// /sys/kernel/mm/transparent_hugepage/enabled) does not have "madvise" chosen, or `current`
// already decides the tunable. Other tunables in `current` are kept.
std::optional<std::string> tunablesForLargeHeapPages(const char* current,
                                                     std::string_view kernelMode);

// Whether the file the process runs (`runningFile`, the target of /proc/self/exe) may be
// started again for a program started as `argv0`: only when it is the same file name. Not when
// the program was started through the dynamic loader, nor when its file has been replaced
// since (" (deleted)"): starting that file again would run something else.
bool startsAgainAsItself(std::string_view runningFile, std::string_view argv0);

// Starts the program again, the same file with the same arguments, with the tunable set when
// tunablesForLargeHeapPages asks for it; returns when it does not, or when the new start fails
// (the program then goes on as it is). Call it first in main(), before any thread exists.
void preferLargeHeapPages(char* argv[]);

}  // namespace sokuho
