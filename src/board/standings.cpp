/*
 * Folds reports into race, run and bib records, with hash indexes from a race code or bib to its
 * position in a vector. apply() picks a handler by the report's kind, and the handler compares the
 * report with what is held, so a repeat leaves no trace in the Changes handed back. For next
 * starters and bibs, touched() stamps the version and times and lists the run. The vectors here
 * only grow, which keeps the stored positions right.
 */
#include "board/standings.h"

#include <algorithm>

namespace sokuho::board {

// Takes `into` by value so that a caller can move its set in. Entries new to it go at the end, in
// their order in `more`.
Changes merged(Changes into, const Changes& more) {
    for (const auto& run : more.runs)
        if (std::find(into.runs.begin(), into.runs.end(), run) == into.runs.end())
            into.runs.push_back(run);
    into.message = into.message || more.message;
    into.designated = into.designated || more.designated;
    for (const QString& race : more.races)
        if (std::find(into.races.begin(), into.races.end(), race) == into.races.end())
            into.races.push_back(race);
    return into;
}

const BibRecord* RunRecord::find(const QString& bib) const {
    const auto it = bibIndex.find(bib);
    return it == bibIndex.end() ? nullptr : &bibs[it->second];
}

const RunRecord* RaceRecord::find(int run) const {
    const auto it = runs.find(run);
    return it == runs.end() ? nullptr : &it->second;
}

// The pointer holds only until a report brings a new race, as races_ may then move its records.
const RaceRecord* Standings::race(const QString& code) const {
    const auto it = raceIndex_.find(code);
    return it == raceIndex_.end() ? nullptr : &races_[it->second];
}

RaceRecord& Standings::raceFor(const QString& code) {
    const auto it = raceIndex_.find(code);
    if (it != raceIndex_.end()) return races_[it->second];
    // The size before the push is the position the new record will get: the third race is stored
    // under 2.
    raceIndex_.emplace(code, races_.size());
    RaceRecord added;
    added.code = code;
    races_.push_back(std::move(added));
    return races_.back();
}

RunRecord& Standings::runFor(RaceRecord& race, int run) {
    // A std::map never moves its elements, so a run's reference stays good while other runs are
    // added.
    auto [it, added] = race.runs.try_emplace(run);
    if (added) it->second.run = run;
    return it->second;
}

// Call this only after a real change, as it stamps without comparing. A run already listed is
// stamped again but not listed twice.
void Standings::touched(RaceRecord& race, RunRecord& run, Arrival arrival, Changes& changes) {
    run.version = arrival.version;
    run.updatedMs = arrival.receivedMs;
    race.updatedMs = arrival.receivedMs;
    for (const auto& [code, number] : changes.runs) {
        if (code == race.code && number == run.run) return;
    }
    changes.runs.emplace_back(race.code, run.run);
}

Changes Standings::apply(const Report& report, long long version, long long receivedMs) {
    Changes changes;
    const Arrival arrival{version, receivedMs};
    switch (report.kind) {
        case Report::Kind::NotUnderstood:
            break;
        case Report::Kind::Message:
            applyMessage(report, arrival, changes);
            break;
        case Report::Kind::Designation:
            applyDesignation(report, arrival, changes);
            break;
        case Report::Kind::NextStarter:
            applyNextStarter(report, arrival, changes);
            break;
        case Report::Kind::Bib:
            applyBib(report, arrival, changes);
            break;
    }
    return changes;
}

void Standings::applyMessage(const Report& report, Arrival arrival, Changes& changes) {
    // The held text starts empty, so without the receivedMs test a first message that is empty
    // would pass for a repeat.
    if (report.message == message_.text && message_.receivedMs) return;
    message_.text = report.message;
    message_.receivedMs = arrival.receivedMs;
    message_.version = arrival.version;
    changes.message = true;
}

void Standings::applyDesignation(const Report& report, Arrival arrival, Changes& changes) {
    RaceRecord& race = raceFor(report.race);
    RunRecord& run = runFor(race, report.run);
    // A race first heard of by its designation shows when that was, never no time.
    if (run.updatedMs == 0) run.updatedMs = arrival.receivedMs;
    if (race.updatedMs == 0) race.updatedMs = arrival.receivedMs;
    // Naming the same run again keeps the earlier version. The run itself is not listed in
    // changes.runs, even when this report created it.
    if (designated_ && designated_->race == report.race && designated_->run == report.run) return;
    designated_ = Designation{report.race, report.run};
    designatedVersion_ = arrival.version;
    changes.designated = true;
}

void Standings::applyNextStarter(const Report& report, Arrival arrival, Changes& changes) {
    RaceRecord& race = raceFor(report.race);
    RunRecord& run = runFor(race, report.run);
    if (run.next == report.bib) return;
    run.next = report.bib;
    run.nextChangedMs = arrival.receivedMs;
    touched(race, run, arrival, changes);
}

void Standings::applyBib(const Report& report, Arrival arrival, Changes& changes) {
    RaceRecord& race = raceFor(report.race);
    RunRecord& run = runFor(race, report.run);
    bool changed = false;
    auto it = run.bibIndex.find(report.bib);
    if (it == run.bibIndex.end()) {
        it = run.bibIndex.emplace(report.bib, run.bibs.size()).first;
        BibRecord added;
        added.bib = report.bib;
        run.bibs.push_back(std::move(added));
        changed = true;
    }
    BibRecord& rec = run.bibs[it->second];
    // Times sent with any other status are dropped, so they can neither be shown nor make a repeat
    // look like a change.
    const FinishTimes times = report.status == BibStatus::Finished ? report.times : FinishTimes{};
    // A new record already has the status Started and no times, so a first start would compare
    // equal; `changed` makes sure it still gets its times of arrival.
    if (changed || rec.status != report.status || rec.times != times) {
        // A repeated start keeps the time it went on course.
        if (changed || rec.status != report.status) rec.sinceMs = arrival.receivedMs;
        rec.status = report.status;
        rec.times = times;
        rec.changedMs = arrival.receivedMs;
        changed = true;
    }
    // The announced bib has moved on once anything else is heard of it.
    if (run.next == report.bib) {
        run.next.clear();
        run.nextChangedMs = arrival.receivedMs;
        changed = true;
    }
    if (!changed) return;
    touched(race, run, arrival, changes);
    // A run whose total adds this run's time shows this record in the bib's row as well.
    for (auto& [number, later] : race.runs) {
        // If run 2's total adds run 1, a corrected time for bib 7 in run 1 also stamps run 2,
        // provided bib 7 has a record there.
        if (totalAddsRun(number) == report.run && later.find(report.bib))
            touched(race, later, arrival, changes);
    }
}

}  // namespace sokuho::board
