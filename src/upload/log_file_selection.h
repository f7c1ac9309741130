#pragma once
// Choosing the web log file to follow (Edit1DblClick): stops the follower, opens the file
// dialog in today's day folder of the selected category, and takes the race code and the
// direct URL prefix from the chosen file's first line. When the file's leading lines were
// delivered before, it offers to go on after them.

#include <QDateTime>
#include <string>

#include "platform/services.h"

namespace sokuho {

// The Weblog folder of a category (0 alpine, any other cross-country), a Windows path in CP932
// without a trailing backslash.
std::string weblogFolder(int category);

// The day folder the timing application writes into on the day of `now`: the Weblog folder, a
// backslash and yyyymmdd, cut out of the user's short date by fixed places.
std::string weblogDayFolder(int category, const QDateTime& now);

class FollowerView;
class LogFollower;

void chooseLogFile(FollowerView& view, LogFollower& follower, const Services& services);

}  // namespace sokuho
