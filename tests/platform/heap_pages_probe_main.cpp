// Started by the heap pages test: makes the program's own first step, then tells what it runs
// with (the tunables and its arguments), one per line.
#include <cstdio>
#include <cstdlib>

#include "platform/heap_pages.h"

int main(int argc, char* argv[]) {
    sokuho::preferLargeHeapPages(argv);
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s\n", tunables ? tunables : "");
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
}
