/*
 * Folds stored requests, in the order they are applied, into standings, entries, run phases and a
 * feed of recent reports. Operator requests change phases, settings or entries; the others go into
 * the standings, and a row they change can reach back into the phases. Protest times are ended by
 * settle, and nextClockEnd tells when to call it next. No clock is read here: times come with the
 * requests or from the caller. The returned Changes name what moved.
 */
#include "board/board_state.h"

#include <algorithm>

#include "board/operator_request.h"

namespace sokuho::board {

namespace {

// A run already listed is not added again, so it is announced once however many steps touched it.
void addRun(Changes& changes, const QString& race, int run) {
    const std::pair<QString, int> key{race, run};
    if (std::find(changes.runs.begin(), changes.runs.end(), key) == changes.runs.end())
        changes.runs.push_back(key);
}

// A bib's row as far as a correction goes: whether it is there, its status and times.
struct Row {
    // Tells a missing bib from one whose status is Started, so a bib's first report counts as a
    // change.
    bool known = false;
    BibStatus status = BibStatus::Started;
    FinishTimes times;
    bool operator==(const Row&) const = default;
};

Row rowOf(const Standings& standings, const Report& report) {
    const RaceRecord* race = standings.race(report.race);
    const RunRecord* run = race ? race->find(report.run) : nullptr;
    const BibRecord* rec = run ? run->find(report.bib) : nullptr;
    return rec ? Row{true, rec->status, rec->times} : Row{};
}

}  // namespace

const RaceEntries* BoardState::entries(const QString& race) const {
    const auto it = entries_.find(race);
    return it == entries_.end() ? nullptr : &it->second;
}

RaceSettings BoardState::settings(const QString& race) const {
    const RaceEntries* e = entries(race);
    return e ? e->settings : RaceSettings{};
}

const RunPhase* BoardState::phase(const QString& race, int run) const {
    const auto it = phases_.find({race, run});
    return it == phases_.end() ? nullptr : &it->second;
}

std::optional<long long> BoardState::nextClockEnd() const {
    std::optional<long long> next;
    // The earliest end wins: of 500 and 300, 300 is returned. Phases that are not unofficial have
    // nothing to wait for.
    for (const auto& [key, phase] : phases_)
        if (phase.phase == Phase::Unofficial && phase.protestEndsMs &&
            (!next || *phase.protestEndsMs < *next))
            next = phase.protestEndsMs;
    return next;
}

Changes BoardState::settle(long long nowMs) {
    Changes changes;
    for (auto& [key, phase] : phases_)
        if (phase.settle(nowMs)) addRun(changes, key.first, key.second);
    // Goes up once per call that ended something, not once per run.
    if (changes.any()) ++settled_;
    return changes;
}

Changes BoardState::apply(const StoredRequest& request) {
    lastId_ = request.id;
    // The operator's, not the uploader's: kept out of the feed, which checks the uploader.
    return isOperatorKind(request.script) ? applyOperator(request) : applyReport(request);
}

Changes BoardState::applyOperator(const StoredRequest& request) {
    Changes changes;
    if (auto phase = phaseChange(request)) {
        // A run without a phase gets a default one here.
        RunPhase& run = phases_[{phase->race, phase->run}];
        // An end already due by the request's arrival takes effect before the operator's change.
        // The result is kept so that the run is announced even if the change is refused; below,
        // change() stands first in the condition so that it is not skipped.
        const bool ended = run.settle(request.receivedMs);
        // Refused only when another board changed the phase first: the first request wins.
        if (run.change(phase->phase, request.receivedMs, phase->protestEndsMs) || ended)
            addRun(changes, phase->race, phase->run);
        return changes;
    }
    if (auto settings = settingsChange(request)) {
        applySettings(entries_[settings->race].settings, *settings);
        changes.races.push_back(settings->race);
        return changes;
    }
    auto update = entriesUpdate(request);
    if (!update) return changes;
    RaceEntries& entries = entries_[update->race];
    // Racers and title are replaced independently: a request with only a title keeps the racers.
    if (update->racers) replaceRacers(entries, *update->racers);
    if (update->title) entries.title = *update->title;
    changes.races.push_back(update->race);
    return changes;
}

Changes BoardState::applyReport(const StoredRequest& request) {
    const Report report = interpret(request);
    FeedEntry entry;
    entry.id = request.id;
    entry.receivedMs = request.receivedMs;
    entry.peer = QString::fromStdString(request.peer);
    entry.script = QString::fromStdString(request.script);
    // The target is percent-encoded ASCII as received; Latin-1 keeps any stray byte visible.
    entry.target = QString::fromLatin1(request.target.data(), qsizetype(request.target.size()));
    entry.understood = report.reason.empty();
    entry.reason = QString::fromStdString(report.reason);
    feed_.push_back(std::move(entry));
    if (feed_.size() > kFeedLength) feed_.pop_front();

    const bool bib = report.kind == Report::Kind::Bib;
    // Must be read before the standings take the report, or there would be nothing to compare
    // with.
    const Row before = bib ? rowOf(standings_, report) : Row{};
    Changes changes = standings_.apply(report, request.id, request.receivedMs);
    if (!bib || rowOf(standings_, report) == before) return changes;
    // A row changed after posting: in its own run and in every run whose total adds it.
    const RaceRecord* race = standings_.race(report.race);
    const int minutes = settings(report.race).protestMinutes;
    // If totalAddsRun(2) is 1, a new run 1 time for bib 7 touches run 1, and run 2 as well when
    // bib 7 has a row there.
    for (const auto& [number, run] : race->runs) {
        if (number != report.run && (totalAddsRun(number) != report.run || !run.find(report.bib)))
            continue;
        const auto it = phases_.find({report.race, number});
        if (it == phases_.end()) continue;
        // Settled first, so that rowChanged meets the phase as it stood when the report arrived.
        it->second.settle(request.receivedMs);
        it->second.rowChanged(report.bib, request.receivedMs, minutes);
        addRun(changes, report.race, number);
    }
    return changes;
}

}  // namespace sokuho::board
