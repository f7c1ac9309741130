#pragma once
// Choosing the web log file to follow (Edit1DblClick): stops the follower, opens the file
// dialog in today's day folder of the selected category, and takes the race code and the
// direct URL prefix from the chosen file's first line. When the file's leading lines were
// delivered before, it offers to go on after them.

#include "platform/services.h"

namespace sokuho {

class FollowerView;
class LogFollower;

void chooseLogFile(FollowerView& view, LogFollower& follower, const Services& services);

}  // namespace sokuho
