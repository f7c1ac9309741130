#include "platform/heap_pages.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

namespace sokuho {

namespace {

constexpr std::string_view kTunable = "glibc.malloc.hugetlb";

}  // namespace

std::optional<std::string> tunablesForLargeHeapPages(const char* current,
                                                     std::string_view kernelMode) {
    // "always" gives the heap large pages already, "never" gives none whatever is asked.
    if (kernelMode.find("[madvise]") == std::string_view::npos) return std::nullopt;
    const std::string_view now = current ? current : "";
    if (now.find(std::string(kTunable) + "=") != std::string_view::npos) return std::nullopt;
    std::string value(now);
    if (!value.empty()) value += ':';
    value += kTunable;
    value += "=1";
    return value;
}

bool startsAgainAsItself(std::string_view runningFile, std::string_view argv0) {
    const auto fileName = [](std::string_view path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    return !argv0.empty() && fileName(runningFile) == fileName(argv0);
}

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

void preferLargeHeapPages(char*[]) {}

#endif

}  // namespace sokuho
