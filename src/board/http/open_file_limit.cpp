/*
 * Splits the open-file limit into loopback and remote connection budgets after setting some
 * descriptors aside.
 */
#include "board/http/open_file_limit.h"

#include <algorithm>

namespace sokuho::board {

ConnectionBudget budgetWithin(long long openFiles) {
    constexpr long long kKeptBack = 64;
    constexpr long long kMost = 1'000'000;
    const long long usable = openFiles < 0 ? kMost : std::min(openFiles - kKeptBack, kMost);
    ConnectionBudget budget;
    budget.loopback = std::max<int>(budget.loopback, int(usable / 4));
    // With 1024 files, 960 are usable: 240 for loopback and 720 for remote, unless the defaults
    // are higher.
    budget.remoteTotal = std::max<int>(budget.remoteTotal, int(usable - usable / 4));
    return budget;
}

}  // namespace sokuho::board
