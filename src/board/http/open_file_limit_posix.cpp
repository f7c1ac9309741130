/*
 * Lifts the soft descriptor limit to the hard one through the POSIX calls.
 */
#include <sys/resource.h>

#include "board/http/open_file_limit.h"

namespace sokuho::board {

long long raiseOpenFileLimit() {
    struct rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A refused raise leaves limit as it was read, so the old soft limit is reported.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<long long>(limit.rlim_cur);
}

}  // namespace sokuho::board
