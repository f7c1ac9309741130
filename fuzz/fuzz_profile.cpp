// The settings file's reader and writer over any file bytes, names and value.
// Input: file NUL section NUL key NUL value NUL other-section NUL other-key.
//
// Checked: a read never exceeds the value limit; an integer read gives the default only when
// the text is no number; when the names are accepted, a write followed by a read gives back the
// value as a read takes it (up to its line break, blanks around it dropped, one pair of quotes
// removed, cut to the limit without splitting a double-byte character), writing the same
// again changes nothing, and what any other key reads is what it read before. Names refused are
// refused with std::invalid_argument.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/cp932_text.h"
#include "settings/profile_file.h"

using namespace sokuho;

namespace {

// What a read gives back for a value that was written.
std::string readBack(std::string_view value) {
    value = fuzz::trimmed(value.substr(0, value.find_first_of("\r\n")));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::size_t cut = 0;
    while (cut < value.size()) {
        const std::size_t step = text::isLeadByte(value[cut]) ? 2 : 1;
        if (cut + step > profile::kMaxValueBytes) break;
        cut += step;
    }
    return std::string(value.substr(0, std::min(cut, value.size())));
}

// An integer read: the default only for a text that is no number; for a number it is the
// value that std::from_chars reads from the digits, when that fits in 32 bits.
void checkInteger(std::string_view text) {
    const int a = profile::toInteger(text, 0);
    const int b = profile::toInteger(text, 1);
    FUZZ_CHECK(a == b || (a == 0 && b == 1));

    std::string_view digits = text;
    while (!digits.empty() && fuzz::isBlank(digits.front())) digits.remove_prefix(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
        if (digits.starts_with(prefix) && digits.size() > prefix.size() &&
            std::isxdigit(static_cast<unsigned char>(digits[prefix.size()]))) {
            base = 16;
            digits.remove_prefix(prefix.size());
            break;
        }
    }
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 12) return;
    std::int64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size() ||
        !std::isxdigit(static_cast<unsigned char>(digits.front()))) {  // a second sign
        FUZZ_CHECK(a == 0 && b == 1);
        return;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        FUZZ_CHECK(a == 0 && b == 1);
    } else {
        FUZZ_CHECK(a == value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto f = fuzz::fields(fuzz::bytes(data, size), 6);
    const std::string_view file = f[0], section = f[1], key = f[2], value = f[3];
    const std::string_view otherSection = f[4], otherKey = f[5];

    const auto before = profile::readValue(file, section, key);
    if (before) {
        FUZZ_CHECK(before->size() <= profile::kMaxValueBytes);
        checkInteger(*before);
    }
    checkInteger(value);

    if (!profile::validSection(section) || !profile::validKey(key)) {
        bool refused = false;
        try {
            (void)profile::setValue(file, section, key, value);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return 0;
    }

    const std::string written = profile::setValue(file, section, key, value);
    FUZZ_CHECK(written.size() <= file.size() + section.size() + key.size() + value.size() + 16);

    const auto after = profile::readValue(written, section, key);
    FUZZ_CHECK(after.has_value());
    FUZZ_CHECK(*after == readBack(value));

    FUZZ_CHECK(profile::setValue(written, section, key, value) == written);

    const bool sameKey = profile::sameName(fuzz::trimmed(otherSection), fuzz::trimmed(section)) &&
                         profile::sameName(fuzz::trimmed(otherKey), fuzz::trimmed(key));
    if (!sameKey) {
        FUZZ_CHECK(profile::readValue(written, otherSection, otherKey) ==
                   profile::readValue(file, otherSection, otherKey));
    }
    return 0;
}
