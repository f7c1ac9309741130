#pragma once
// What the fuzz targets share: a check that stops the run with a readable message (libFuzzer
// then saves the input that broke it), and the splitting of one input into fields.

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

}  // namespace fuzz
