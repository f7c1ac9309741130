#include "board/http/read_api.h"

#include "board/board_json.h"
#include "board/named_run.h"
#include "board/query_decoder.h"
#include "board/run1_start_order.h"
#include "board/run2_start_order.h"
#include "board/run_phase.h"
#include "board/run_ranking.h"
#include "board/time_to_beat.h"

namespace sokuho::board {

namespace {

const QByteArray kJson = "application/json; charset=utf-8";
const QByteArray kCsv = "text/csv; charset=utf-8";

// A rendered answer; its tags and gzip form are made where it is held.
WebFile rendered(const QByteArray& bytes, const QByteArray& contentType = kJson) {
    WebFile file;
    file.bytes = bytes;
    file.contentType = contentType;
    return file;
}

// The API changes by the second at most as fast as a race does; a proxy or CDN in front may
// answer a crowd from one response for a second, and revalidates by ETag after that.
const QByteArray kSharedForASecond = "public, max-age=1";

}  // namespace

Answer ReadApi::races(const HttpRequest& request) {
    return held(request, [this] { return rendered(racesJson(state_)); });
}

Answer ReadApi::message(const HttpRequest& request) {
    return held(request, [this] { return rendered(messageJson(state_.standings().message())); });
}

Answer ReadApi::feed(const HttpRequest& request) {
    return held(request, [this] { return rendered(feedJson(state_)); });
}

Answer ReadApi::run(const HttpRequest& request) {
    return held(request, [&] { return renderRun(request, false); });
}

Answer ReadApi::runCsv(const HttpRequest& request) {
    return held(request, [&] { return renderRun(request, true); });
}

Answer ReadApi::startOrder(const HttpRequest& request) {
    return held(request, [&] { return renderStartOrder(request, false); });
}

Answer ReadApi::startOrderCsv(const HttpRequest& request) {
    return held(request, [&] { return renderStartOrder(request, true); });
}

Answer ReadApi::firstStartOrder(const HttpRequest& request) {
    return held(request, [&] { return renderStartOrder(request, false, 1); });
}

Answer ReadApi::notFound(const HttpRequest&) {
    return Answer{Status::NotFound, kJson, R"({"error":"not found"})", {}};
}

Answer ReadApi::held(const HttpRequest& request, const RenderedReads::Render& render) {
    // The query is part of what was asked (a category's rows).
    const QByteArray asked =
        request.query.isEmpty() ? request.path : request.path + '?' + request.query;
    // The revision, not the last request: a protest time that ran out changes answers too.
    const auto rendered = reads_.find(asked, state_.revision(), render);
    if (!rendered) return notFound(request);
    return taggedAnswer(request, *rendered, kSharedForASecond);
}

std::optional<QString> ReadApi::askedCategory(const HttpRequest& request,
                                              const RaceEntries* entries) const {
    const auto query = decodeQuery(request.query.toStdString());
    if (!query) return QString();
    const auto category = queryValue(*query, "category");
    if (!category) return std::nullopt;
    // Only a category of the list: unknown ones answer 404 and are never held, so made-up
    // queries cannot fill the memory of held answers.
    const QString wanted = QString::fromStdString(*category);
    if (!entries || std::find(entries->categories.begin(), entries->categories.end(), wanted) ==
                        entries->categories.end())
        return QString();
    return wanted;
}

std::optional<WebFile> ReadApi::renderRun(const HttpRequest& request, bool csv) const {
    const Standings& standings = state_.standings();
    const QString race = request.params.value("race");
    bool ok = false;
    const int run = request.params.value("run").toInt(&ok);
    const RaceRecord* raceRecord = standings.race(race);
    const RunRecord* runRecord = ok && raceRecord ? raceRecord->find(run) : nullptr;
    if (!runRecord) return std::nullopt;
    RunView view = rankRun(*raceRecord, *runRecord);
    const RaceEntries* entries = state_.entries(race);
    if (entries) nameRun(view, *entries);
    if (const RunPhase* phase = state_.phase(race, run)) markPhase(view, *phase);
    addTimesToBeat(view, *raceRecord);
    const auto category = askedCategory(request, entries);
    if (category && category->isEmpty()) return std::nullopt;
    if (category) keepCategory(view, *category);
    if (csv) return rendered(board::runCsv(view), kCsv);
    const auto& d = standings.designated();
    const bool designated = d && d->race == race && d->run == run;
    return rendered(runJson(view, designated));
}

std::optional<WebFile> ReadApi::renderStartOrder(const HttpRequest& request, bool csv,
                                                 int run) const {
    const QString race = request.params.value("race");
    const RaceRecord* raceRecord = state_.standings().race(race);
    const RaceEntries* entries = state_.entries(race);
    // A race the operator named but no report has reached yet has an empty order.
    if (!raceRecord && !entries) return std::nullopt;
    const auto category = askedCategory(request, entries);
    if (category && category->isEmpty()) return std::nullopt;
    // Run 1's is the start list's (none without one), run 2's made from run 1.
    const StartOrder order =
        run == 1 ? runOneStartOrder(raceRecord, entries, category)
                 : runTwoStartOrder(raceRecord ? *raceRecord : RaceRecord{},
                                    state_.settings(race).reverse, entries, category);
    if (csv) return rendered(board::startOrderCsv(order), kCsv);
    return rendered(startOrderJson(order));
}

}  // namespace sokuho::board
