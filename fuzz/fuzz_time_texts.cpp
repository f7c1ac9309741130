// The long and the compact finish-time texts over any bytes.
//
// Checked (what the tables of examples show): the long form is empty exactly when the trimmed
// text is empty or longer than 11 bytes, else it is 11 bytes: a head of "00:00:00.00" and then
// the trimmed text. The compact form is empty or at least 8 bytes: blanks, then the trimmed
// text without its leading zeros and colons; trimmed, it holds 1 to 7 bytes.

#include <string>

#include "fuzz/fuzz_check.h"
#include "reports/time_texts.h"

using namespace sokuho;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::bytes(data, size);
    const std::string_view t = fuzz::trimmed(in);

    const std::string expanded = ExpandTimeText(in);
    if (t.empty() || t.size() > 11) {
        FUZZ_CHECK(expanded.empty());
    } else {
        FUZZ_CHECK(expanded.size() == 11);
        FUZZ_CHECK(std::string_view(expanded).ends_with(t));
        FUZZ_CHECK(std::string_view("00:00:00.00")
                       .starts_with(std::string_view(expanded).substr(0, 11 - t.size())));
    }

    const std::string compact = CompactTimeText(in);
    if (!compact.empty()) {
        FUZZ_CHECK(compact.size() >= 8);
        std::string_view tail = t;
        while (!tail.empty() && (tail.front() == '0' || tail.front() == ':')) tail.remove_prefix(1);
        FUZZ_CHECK(!tail.empty() && std::string_view(compact).ends_with(tail));
        const std::string_view head =
            std::string_view(compact).substr(0, compact.size() - tail.size());
        FUZZ_CHECK(head.find_first_not_of(' ') == std::string_view::npos);
        const std::size_t shown = fuzz::trimmed(compact).size();
        FUZZ_CHECK(shown >= 1 && shown <= 7);
        FUZZ_CHECK(compact.size() == 8 - shown + tail.size());
    }
    return 0;
}
