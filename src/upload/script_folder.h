#pragma once
// The follower shows in the base URL field the status script URL it learned from the log
// (".../zefa/pravelon.php?"). Manual reports and text messages append their own script name to
// the base URL, so that text taken as it stands would send them to
// ".../pravelon.php?pravelon.php?...", which no server can read. The base URL is the script's
// folder.

#include <string>
#include <string_view>

namespace sokuho {

// For a URL that ends with a script name and "?" (scheme://host/folder/script?), the part up to
// and including the last "/" before the script name; any other text as it is.
std::string baseUrlOf(std::string_view fieldText);

}  // namespace sokuho
