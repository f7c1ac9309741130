/*
 * Makes the two decisions behind a restart for large heap pages, from the caller's strings alone:
 * which tunables to set, and whether the running file is the program that was started.
 */
#include "platform/heap_pages.h"

namespace sokuho {

namespace {

constexpr std::string_view kTunable = "glibc.malloc.hugetlb";

}  // namespace

std::optional<std::string> tunablesForLargeHeapPages(const char* current,
                                                     std::string_view kernelMode) {
    // "always" gives the heap large pages already, "never" gives none whatever is asked.
    if (kernelMode.find("[madvise]") == std::string_view::npos) return std::nullopt;
    const std::string_view now = current ? current : "";
    // With the "=" only the full name matches, not a longer one that begins alike.
    if (now.find(std::string(kTunable) + "=") != std::string_view::npos) return std::nullopt;
    std::string value(now);
    if (!value.empty()) value += ':';
    // Entries are separated by colons: "a=1" becomes "a=1:glibc.malloc.hugetlb=1".
    value += kTunable;
    value += "=1";
    return value;
}

bool startsAgainAsItself(std::string_view runningFile, std::string_view argv0) {
    const auto fileName = [](std::string_view path) {
        const size_t slash = path.find_last_of('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    // Folders are ignored: "/opt/x/app" matches "./app".
    return !argv0.empty() && fileName(runningFile) == fileName(argv0);
}

}  // namespace sokuho
