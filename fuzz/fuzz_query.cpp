// The board's reading of an ingest query, over any bytes: the decoding, and everything the
// board does with a stored report (its reading, the fold into the standings, the ranking, the
// JSON), since all of it runs on what the network sent.
//
// Checked: a query whose every "%" starts an escape always decodes; one with a broken escape
// never does; the pairs are at most one more than the "&"; encoding each pair again fully and
// decoding gives the same pairs; a readable race time shown and read again is the same time;
// the reading, the fold and the ranking never fail, an unranked row shows no gap, and a report
// not understood says why.

#include <QByteArray>
#include <algorithm>
#include <string>

#include "board/board_json.h"
#include "board/board_state.h"
#include "board/query_decoder.h"
#include "board/race_time.h"
#include "board/run_ranking.h"
#include "fuzz_check.h"

using namespace sokuho::board;

namespace {

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string encodeAll(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : s) {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in = fuzz::bytes(data, size);
    bool escapesValid = true;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && !(i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2])))
            escapesValid = false;
    }
    const auto query = decodeQuery(in);
    FUZZ_CHECK(query.has_value() == escapesValid);
    if (query) {
        FUZZ_CHECK(query->size() <= std::size_t(std::count(in.begin(), in.end(), '&')) + 1);
        std::string again;
        for (const auto& p : *query) {
            FUZZ_CHECK(p.key.size() + p.value.size() <= in.size());
            if (!again.empty()) again += '&';
            again += encodeAll(p.key) + '=' + encodeAll(p.value);
            if (const auto ms = parseRaceTime(p.value)) {
                FUZZ_CHECK(*ms >= 0);
                FUZZ_CHECK(parseRaceTime(formatRaceTime(*ms)) == ms);
            }
        }
        const auto twice = decodeQuery(again);
        FUZZ_CHECK(twice && twice->size() == query->size());
        for (std::size_t i = 0; i < query->size(); ++i) {
            FUZZ_CHECK((*twice)[i].key == (*query)[i].key &&
                       (*twice)[i].value == (*query)[i].value);
        }
    }

    // The same bytes as the query of each script, read and folded; the ranking of every run
    // that appears. (The JSON of the same structures is left to the tests: rendering it for
    // each input slowed the run below what a million inputs allow.)
    BoardState state;
    long long id = 0;
    for (const char* script : {"pravelon.php", "settaikai.php"}) {
        StoredRequest r;
        r.id = ++id;
        r.receivedMs = 1'797'325'200'000 + id;
        r.script = script;
        r.target = std::string("/zefa/") + script + "?" + std::string(in);
        state.apply(r);
        FUZZ_CHECK(state.feed().back().understood == state.feed().back().reason.isEmpty());
    }
    for (const RaceRecord& race : state.standings().races()) {
        for (const auto& [number, run] : race.runs) {
            const RunView view = rankRun(race, run);
            for (const RankedRow& row : view.ranked)
                FUZZ_CHECK(row.rank.has_value() || row.behind.isEmpty());
            FUZZ_CHECK(runCsv(view).startsWith("rank,bib,time,behind,run1,total,status\r\n"));
        }
    }
    return 0;
}
