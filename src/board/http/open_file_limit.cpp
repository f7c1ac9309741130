#include "board/http/open_file_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace sokuho::board {

long long raiseOpenFileLimit() {
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(limit.rlim_cur);
}

}  // namespace sokuho::board

namespace sokuho::board {

ConnectionBudget budgetWithin(long long openFiles) {
    constexpr long long kKeptBack = 64;
    constexpr long long kMost = 1'000'000;
    const long long usable = openFiles < 0 ? kMost : std::min(openFiles - kKeptBack, kMost);
    ConnectionBudget budget;
    budget.loopback = std::max<int>(budget.loopback, int(usable / 4));
    budget.remoteTotal = std::max<int>(budget.remoteTotal, int(usable - usable / 4));
    return budget;
}

}  // namespace sokuho::board
