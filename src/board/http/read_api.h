#pragma once
// The read-only API: the races, a run's ranking (JSON and CSV), the second run's start order
// (JSON and CSV) and the first run's, the ticker message and the feed,
// each rendered from the board's state at the first ask after a change and then served from
// memory (see RenderedReads), with an ETag for conditional GETs.

#include "board/board_state.h"
#include "board/http/http_request.h"
#include "board/http/rendered_reads.h"

namespace sokuho::board {

class ReadApi {
public:
    explicit ReadApi(const BoardState& state) : state_(state) {}

    Answer races(const HttpRequest& request);
    Answer message(const HttpRequest& request);
    Answer feed(const HttpRequest& request);
    Answer run(const HttpRequest& request);  // {race}, {run}
    Answer runCsv(const HttpRequest& request);
    // The second run's start order from the first run's results: {race}, ?category=.
    Answer startOrder(const HttpRequest& request);
    Answer startOrderCsv(const HttpRequest& request);
    // The first run's start order, the start list's: {race}, ?category=.
    Answer firstStartOrder(const HttpRequest& request);
    // No such race or run, or no such answer at all.
    Answer notFound(const HttpRequest& request);

private:
    Answer held(const HttpRequest& request, const RenderedReads::Render& render);
    std::optional<WebFile> renderRun(const HttpRequest& request, bool csv) const;
    std::optional<WebFile> renderStartOrder(const HttpRequest& request, bool csv,
                                            int run = 2) const;
    // The category a request asks for: nothing when it asks for none; the empty text, which no
    // list has, for a query that cannot be read or a category the race's list does not have.
    std::optional<QString> askedCategory(const HttpRequest& request,
                                         const RaceEntries* entries) const;

    const BoardState& state_;
    RenderedReads reads_;
};

}  // namespace sokuho::board
