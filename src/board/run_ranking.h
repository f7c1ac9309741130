#pragma once
// The ranking of one run as the page and the CSV show it, made from the folded records in two
// steps: the rows of the run, then the ranks of its finishers. The times in the rows, and a
// second run's total, are those of board/run_times.h.

#include <QString>
#include <optional>
#include <vector>

#include "board/standings.h"
#include "board/start_list.h"

namespace sokuho::board {

struct RunPhase;

// What a racer on course, or about to start, must beat: the time that would lead the run, and in
// a second run also the one that would reach third (see board/time_to_beat.h). Nothing where no
// such time can be made.
struct TimeToBeat {
    std::optional<long long> leadMs;
    std::optional<long long> thirdMs;
};

struct RankedRow {
    std::optional<int> rank;  // nothing for a time that cannot be read
    QString bib;
    QString time;    // this run's time, or the raw text that could not be read
    QString behind;  // "" for the leader, tied leaders and unranked rows
    QString run1;    // second run only: the first-run time ("" when none)
    QString total;   // second run only
    long long changedMs = 0;
    std::optional<long long> rankedByMs;     // this run's time, or the total; nothing: unreadable
    const Racer* racer = nullptr;            // the start list's entry (see board/named_run.h)
    std::optional<int> categoryRank;         // among the finishers of the racer's category
    QString categoryBehind;                  // likewise, "" for that category's leaders
    std::optional<long long> correctedMs{};  // changed after the results were posted
};

struct OutRow {
    QString bib;
    QString status;  // "DNS", "DNF", "DSQ"
    long long changedMs = 0;
    const Racer* racer = nullptr;
    std::optional<long long> correctedMs{};
};

struct OnCourseRow {
    QString bib;
    long long sinceMs = 0;
    const Racer* racer = nullptr;
    TimeToBeat toBeat{};
};

struct RunView {
    QString race;
    int run = 0;
    bool totals = false;  // the rows show the first-run time and the total (a second run)
    long long version = 0;
    long long updatedMs = 0;
    QString next;
    const Racer* nextRacer = nullptr;
    std::vector<OnCourseRow> onCourse;  // longest on course first
    std::vector<RankedRow> ranked;      // by rank, ties and unranked rows by bib
    std::vector<OutRow> out;            // by bib
    TimeToBeat nextToBeat;              // the next starter's
    const RunPhase* phase = nullptr;    // the race office's (see board/run_phase.h); none: live
};

// Bibs compare as numbers when both are digits only, else as texts.
bool bibLess(const QString& a, const QString& b);

// Ranks times handed over fastest first: a run's finishers, or any subset of them in the same
// order (one category's, say). Ties share a rank and the next distinct time takes its place in
// the order (1, 1, 3); the gap is to the first time handed over.
class Ranking {
public:
    struct Place {
        int rank = 0;
        long long behindMs = 0;
    };
    Place add(long long ms);

private:
    int count_ = 0;
    long long leader_ = 0;
    long long last_ = 0;
    int lastRank_ = 0;
};

RunView rankRun(const RaceRecord& race, const RunRecord& run);

}  // namespace sokuho::board
