/*
 * Cuts the script name and closing "?" off a URL, working back from its end; text that fails one
 * of the checks is returned unchanged.
 */
#include "upload/script_folder.h"

namespace sokuho {

std::string baseUrlOf(std::string_view fieldText) {
    if (fieldText.empty() || fieldText.back() != '?') return std::string(fieldText);
    const std::string_view beforeQuery = fieldText.substr(0, fieldText.size() - 1);
    const size_t scheme = beforeQuery.find("://");
    const size_t slash = beforeQuery.rfind('/');
    // The slash must end a path segment after the host, not belong to "://".
    if (scheme == std::string_view::npos || slash == std::string_view::npos || slash < scheme + 3)
        return std::string(fieldText);
    const std::string_view script = beforeQuery.substr(slash + 1);
    if (script.empty() || script.find_first_of("?&=#") != std::string_view::npos)
        return std::string(fieldText);
    return std::string(fieldText.substr(0, slash + 1));
}

}  // namespace sokuho
