#pragma once
// The two forms in which a finish time entered as m:ss.ff travels in the finish report. Both take
// any byte text and never fail; a text that fits no length rule gives the empty text.

#include <string>
#include <string_view>

namespace sokuho {

// The entered time completed on the left to hh:mm:ss.ff (11 characters) from the zeros of that
// form, chosen by the trimmed length alone. Trimmed length 0 or 12 and more: the empty text.
std::string ExpandTimeText(std::string_view entered);

// The entered time without its leading zeros and colons, right-aligned in 8 characters. The
// padding counts the trimmed remainder while the remainder keeps its own leading blanks, so
// " : 5.12" gives 9 characters. A remainder of 0 or 8 and more characters: the empty text.
std::string CompactTimeText(std::string_view entered);

}  // namespace sokuho
