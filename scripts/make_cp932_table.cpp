// Writes src/platform/cp932_table_data.h: CP932 both ways as the C library's iconv "CP932" has
// it, so the program converts alike on every system without iconv (MinGW has none). Run through
// scripts/cp932-table.sh; tests/platform/tst_cp932_iconv checks the committed table against
// iconv on Linux, so a table that drifted from it fails there.
//
// The table holds what iconv does one code at a time: each byte alone, each lead byte with each
// second byte, each character of the Basic Multilingual Plane. Stops with a message when iconv
// does something the table cannot say (a second byte outside 0x40-0xFC, a character outside the
// plane, a code of more than two bytes).

#include <gnu/libc-version.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned kNoCharacter = 0xFFFF;
constexpr unsigned kLeadByte = 0xFFFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFC;

[[noreturn]] void fail(const char* what, unsigned value) {
    std::fprintf(stderr, "make_cp932_table: %s 0x%04X\n", what, value);
    std::exit(1);
}

struct Result {
    bool ok = false;
    bool incomplete = false;
    std::string out;
};

// One conversion from a fresh state: either all of `in` converts, or it stops at the start.
Result convert(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string bytes = in;
    char* from = bytes.data();
    size_t fromLeft = bytes.size();
    char buf[32];
    char* to = buf;
    size_t toLeft = sizeof buf;
    Result r;
    if (iconv(cd, &from, &fromLeft, &to, &toLeft) == static_cast<size_t>(-1)) {
        if (from != bytes.data()) fail("iconv converted part of a code", 0);
        r.incomplete = errno == EINVAL;
        if (errno != EINVAL && errno != EILSEQ) fail("iconv failed with errno", errno);
        return r;
    }
    r.ok = true;
    r.out.assign(buf, static_cast<size_t>(to - buf));
    return r;
}

// The one UTF-16LE unit of `out`, or a failure naming `code`.
unsigned oneUnit(const std::string& out, unsigned code) {
    if (out.size() != 2) fail("no single BMP character for code", code);
    const unsigned u = static_cast<unsigned char>(out[0]) |
                       static_cast<unsigned>(static_cast<unsigned char>(out[1])) << 8;
    if (u == kNoCharacter || u == kLeadByte || (u >= 0xD800 && u < 0xE000))
        fail("a character the table uses as a mark, for code", code);
    return u;
}

std::string hex4(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%04X", v);
    return s;
}

// Values as a C++ initializer, `perLine` to a line, indented by `indent` spaces.
void writeList(std::FILE* f, const std::vector<std::string>& items, size_t perLine, int indent) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (i % perLine == 0) std::fprintf(f, "%*s", indent, "");
        std::fprintf(f, "%s,", items[i].c_str());
        std::fputc(i % perLine == perLine - 1 || i + 1 == items.size() ? '\n' : ' ', f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cp932_table <output header>\n");
        return 2;
    }
    const iconv_t decoder = iconv_open("UTF-16LE", "CP932");
    const iconv_t encoder = iconv_open("CP932", "UTF-16LE");
    if (decoder == reinterpret_cast<iconv_t>(-1) || encoder == reinterpret_cast<iconv_t>(-1))
        fail("iconv has no CP932", 0);

    std::vector<unsigned> single(256);
    std::vector<unsigned> leads;
    for (unsigned b = 0; b < 256; ++b) {
        const Result r = convert(decoder, std::string(1, static_cast<char>(b)));
        single[b] = r.ok ? oneUnit(r.out, b) : r.incomplete ? kLeadByte : kNoCharacter;
        if (single[b] == kLeadByte) leads.push_back(b);
    }

    std::vector<std::vector<unsigned>> rows;
    for (const unsigned lead : leads) {
        std::vector<unsigned> row;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned code = lead << 8 | trail;
            const Result r = convert(decoder, {static_cast<char>(lead), static_cast<char>(trail)});
            if (r.incomplete) fail("a code longer than two bytes at", code);
            const bool inRow = trail >= kFirstTrail && trail <= kLastTrail;
            if (r.ok && !inRow) fail("a second byte outside 0x40-0xFC in", code);
            if (inRow) row.push_back(r.ok ? oneUnit(r.out, code) : kNoCharacter);
        }
        rows.push_back(row);
    }

    std::vector<std::pair<unsigned, unsigned>> codes;
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000) continue;  // halves of pairs: no characters of their own
        const Result r = convert(encoder, {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)});
        if (r.incomplete) fail("iconv asked for more after character", u);
        if (!r.ok) continue;
        if (r.out.empty() || r.out.size() > 2) fail("a code of other than 1-2 bytes for", u);
        unsigned code = static_cast<unsigned char>(r.out[0]);
        if (r.out.size() == 2) code = code << 8 | static_cast<unsigned char>(r.out[1]);
        codes.emplace_back(u, code);
    }

    // What a round trip changes, for the comments: codes read as a character whose code is
    // another, and characters whose code reads as another character.
    const auto decode = [&](unsigned code) {
        if (code < 0x100) return single[code];
        for (size_t i = 0; i < leads.size(); ++i)
            if (leads[i] == code >> 8) return rows[i][(code & 0xFF) - kFirstTrail];
        return kNoCharacter;
    };
    std::string oneWay;
    for (const auto& [u, code] : codes)
        if (decode(code) != u) oneWay += " U+" + hex4(u).substr(2);
    size_t twoWay = 0;
    for (size_t i = 0; i < leads.size(); ++i) {
        for (size_t t = 0; t < rows[i].size(); ++t) {
            const unsigned u = rows[i][t];
            if (u == kNoCharacter) continue;
            const unsigned code = leads[i] << 8 | static_cast<unsigned>(t + kFirstTrail);
            for (const auto& [c, back] : codes)
                if (c == u && back != code) ++twoWay;
        }
    }

    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) fail("cannot write the output, errno", errno);
    std::fprintf(f,
                 "#pragma once\n"
                 "// Made by scripts/cp932-table.sh from iconv \"CP932\" of GNU libc %s; do not "
                 "edit.\n"
                 "// Included by cp932_text.cpp alone.\n"
                 "\n"
                 "#include <cstdint>\n"
                 "\n"
                 "namespace sokuho::cp932_data {\n"
                 "\n"
                 "inline constexpr char16_t kNoCharacter = 0xFFFF;\n"
                 "inline constexpr char16_t kLeadByte = 0xFFFE;\n"
                 "\n"
                 "// The character of each byte alone; kLeadByte where it starts a double-byte "
                 "code.\n"
                 "inline constexpr char16_t kSingleBytes[256] = {\n",
                 gnu_get_libc_version());
    std::vector<std::string> items;
    for (const unsigned u : single) items.push_back(hex4(u));
    writeList(f, items, 12, 4);
    std::fprintf(f,
                 "};\n"
                 "\n"
                 "// The characters of the double-byte codes: one row for each lead byte, in "
                 "order, over the\n"
                 "// second bytes 0x%02X-0x%02X.\n"
                 "inline constexpr unsigned kFirstTrail = 0x%02X;\n"
                 "inline constexpr unsigned kTrails = %u;\n"
                 "inline constexpr char16_t kDoubleBytes[%zu][kTrails] = {\n",
                 kFirstTrail, kLastTrail, kFirstTrail, kLastTrail - kFirstTrail + 1, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::fprintf(f, "    // lead byte 0x%02X\n    {\n", leads[i]);
        items.clear();
        for (const unsigned u : rows[i]) items.push_back(hex4(u));
        writeList(f, items, 11, 8);
        std::fprintf(f, "    },\n");
    }
    std::fprintf(f,
                 "};\n"
                 "\n"
                 "struct Code {\n"
                 "    char16_t character;\n"
                 "    std::uint16_t code;  // a single byte below 0x100\n"
                 "};\n"
                 "\n"
                 "// Every character of the Basic Multilingual Plane that CP932 has, in order, "
                 "with its code.\n"
                 "// %zu of the double-byte codes above read as a character that goes back to "
                 "another code;\n"
                 "// these characters go to a code that reads as another character:\n"
                 "//%s\n"
                 "inline constexpr Code kCodes[] = {\n",
                 twoWay, oneWay.c_str());
    items.clear();
    for (const auto& [u, code] : codes) items.push_back("{" + hex4(u) + ", " + hex4(code) + "}");
    writeList(f, items, 5, 4);
    std::fprintf(f,
                 "};\n"
                 "\n"
                 "}  // namespace sokuho::cp932_data\n");
    if (std::fclose(f) != 0) fail("cannot write the output, errno", errno);
    std::fprintf(stderr, "%zu lead bytes, %zu characters, %zu codes read as another's character\n",
                 leads.size(), codes.size(), twoWay);
    return 0;
}
