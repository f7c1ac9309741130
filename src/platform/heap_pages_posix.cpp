#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/heap_pages.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace sokuho {

#if defined(__linux__) && defined(__GLIBC__)

void preferLargeHeapPages(char* argv[]) {
    // A privileged start may have the tunables stripped, which would start it again for ever.
    if (getauxval(AT_SECURE) != 0 || argv == nullptr || argv[0] == nullptr) return;
    std::ifstream modeFile("/sys/kernel/mm/transparent_hugepage/enabled");
    std::stringstream mode;
    mode << modeFile.rdbuf();
    const char* current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> wanted = tunablesForLargeHeapPages(current, mode.str());
    if (!wanted) return;
    // The file itself rather than /proc/self/exe, which would leave the process named "exe".
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    if (!startsAgainAsItself(self, argv[0])) return;
    const std::string before = current ? current : "";
    if (setenv("GLIBC_TUNABLES", wanted->c_str(), 1) != 0) return;
    execv(self, argv);
    // Still here: the program goes on with the heap it has, and passes on what it was given.
    if (current)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

#else

// Another C library has no such tunable.
void preferLargeHeapPages(char*[]) {}

#endif

}  // namespace sokuho
