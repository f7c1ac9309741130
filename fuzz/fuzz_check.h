#pragma once
// What the fuzz targets share: a check that stops the run with a readable message (libFuzzer
// then saves the input that broke it), the splitting of one input into fields, and the blank
// rule the checks state on their own (not the code under test's, so a fault there shows).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

namespace fuzz {

inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at NUL bytes into `count` fields; the last takes the rest, NULs included, and
// fields that are not there are empty. Seeds stay readable: "file\0section\0key\0value".
inline std::vector<std::string_view> fields(std::string_view in, std::size_t count) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const auto nul = in.find('\0');
        if (nul == std::string_view::npos) break;
        out.push_back(in.substr(0, nul));
        in.remove_prefix(nul + 1);
    }
    out.push_back(in);
    out.resize(count);
    return out;
}

// A blank as the settings file and the time texts read it: a space or any control byte.
inline bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace fuzz
