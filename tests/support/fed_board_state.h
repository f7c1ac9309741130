#pragma once
// A board's state fed as the server feeds it, without a store or a server: each report of a
// race script (support/race_script.h) becomes the stored request the transport's encoding would
// make of it, one second after the previous request; the operator's requests go in as they
// are, at the time they carry (tick() gives the next one). Header-only: the tests that use it link
// the board's logic.

#include <string>

#include "board/board_state.h"
#include "board/run_ranking.h"
#include "support/race_script.h"
#include "transport/url_encoding.h"

namespace sokuho::test {

inline constexpr long long kFedStartMs = 1'797'325'200'000;  // 2026-12-15 09:00 UTC

struct FedBoardState {
    board::BoardState state;
    long long nextId = 1;
    long long lastMs = kFedStartMs;

    board::Changes send(const std::string& url, const std::string& contentType = {},
                        const std::string& body = {}) {
        const HttpUrl http = splitHttpUrl(url);
        board::StoredRequest r;
        r.id = nextId++;
        r.receivedMs = tick();
        r.peer = "127.0.0.1";
        r.target = encodeRequestTarget(http.target);
        const std::string path = r.target.substr(0, r.target.find('?'));
        r.script = path.substr(path.rfind('/') + 1);
        r.contentType = contentType;
        r.body = body;
        return state.apply(r);
    }
    board::Changes line(const QString& l) { return send(reportUrl("http://127.0.0.1/zefa/", l)); }
    board::Changes lines(const QStringList& ls) {
        board::Changes all;
        for (const QString& l : ls) all = board::merged(std::move(all), line(l));
        return all;
    }
    // The time of the next request: a second after the last.
    long long tick() { return lastMs += 1000; }
    // An operator's request, numbered in turn.
    board::Changes request(board::StoredRequest r) {
        r.id = nextId++;
        return state.apply(r);
    }
    const board::RaceRecord* race() const {
        return state.standings().race(QString::fromStdString(kRaceCode));
    }
    board::RunView view(int run) const {
        const board::RaceRecord* r = race();
        const board::RunRecord* record = r ? r->find(run) : nullptr;
        return record ? board::rankRun(*r, *record) : board::RunView{};
    }
};

}  // namespace sokuho::test
