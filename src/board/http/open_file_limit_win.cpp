#include "board/http/open_file_limit.h"

namespace sokuho::board {

long long raiseOpenFileLimit() {
    // Windows counts sockets against no per-process limit of descriptors (the C runtime's 512
    // files are its own table, which sockets never enter), and Qt's Windows event loop watches
    // sockets through window messages, not select(), so FD_SETSIZE does not bound them either.
    // What bounds them is memory: the kernel's few kilobytes per TCP connection and the board's
    // own buffers. 16,384 gives budgets of 4,080 connections from this PC and 12,240 from others
    // (32 from any one address): a venue's phones, big screen and announcer are some hundreds,
    // a few thousand at a large event reconnecting at once after a Wi-Fi blip, and that many
    // stays well within the memory of the timing PC the board shares with the timing program.
    // On Linux the same budgets follow from a hard limit of 16,384 files.
    return 16'384;
}

}  // namespace sokuho::board
