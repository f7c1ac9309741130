#include "board/http/read_api.h"

#include "board/board_json.h"
#include "board/run_ranking.h"

namespace sokuho::board {

namespace {

const QByteArray kJson = "application/json; charset=utf-8";

// The API changes by the second at most as fast as a race does; a proxy or CDN in front may
// answer a crowd from one response for a second, and revalidates by ETag after that.
const QByteArray kSharedForASecond = "public, max-age=1";

}  // namespace

Answer ReadApi::races(const HttpRequest& request) {
    return held(request, [this] { return WebFile{racesJson(state_.standings()), kJson, {}}; });
}

Answer ReadApi::message(const HttpRequest& request) {
    return held(request, [this] {
        return WebFile{messageJson(state_.standings().message()), kJson, {}};
    });
}

Answer ReadApi::feed(const HttpRequest& request) {
    return held(request, [this] { return WebFile{feedJson(state_), kJson, {}}; });
}

Answer ReadApi::run(const HttpRequest& request) {
    return held(request, [&] { return renderRun(request, false); });
}

Answer ReadApi::runCsv(const HttpRequest& request) {
    return held(request, [&] { return renderRun(request, true); });
}

Answer ReadApi::notFound(const HttpRequest&) {
    return Answer{Status::NotFound, kJson, R"({"error":"not found"})", {}};
}

Answer ReadApi::held(const HttpRequest& request, const RenderedReads::Render& render) {
    const auto rendered = reads_.find(request.path, state_.lastId(), render);
    if (!rendered) return notFound(request);
    return taggedAnswer(request, *rendered, kSharedForASecond);
}

std::optional<WebFile> ReadApi::renderRun(const HttpRequest& request, bool csv) const {
    const Standings& standings = state_.standings();
    const QString race = request.params.value("race");
    bool ok = false;
    const int run = request.params.value("run").toInt(&ok);
    const RaceRecord* raceRecord = standings.race(race);
    const RunRecord* runRecord = ok && raceRecord ? raceRecord->find(run) : nullptr;
    if (!runRecord) return std::nullopt;
    const RunView view = rankRun(*raceRecord, *runRecord);
    if (csv) return WebFile{board::runCsv(view), "text/csv; charset=utf-8", {}};
    const auto& d = standings.designated();
    const bool designated = d && d->race == race && d->run == run;
    return WebFile{runJson(view, designated), kJson, {}};
}

}  // namespace sokuho::board
