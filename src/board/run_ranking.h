#pragma once
// The ranking of one run as the page and the CSV show it, made from the folded records.
//
// A second run's total is the bib's first-run time plus its second-run time when both can be
// read. The uploader's own finish report, and the timing application's log, send a second-run
// `ttime` equal to the run time, not the total; adding the two gives the right total in both
// cases (a true total in `ttime` equals that sum anyway). Without a readable first-run time the
// total is `ttime` as sent.

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "board/standings.h"

namespace sokuho::board {

struct RankedRow {
    std::optional<int> rank;  // nothing for a time that cannot be read
    QString bib;
    QString time;    // this run's time, or the raw text that could not be read
    QString behind;  // "" for the leader, tied leaders and unranked rows
    QString run1;    // second run only: the first-run time ("" when none)
    QString total;   // second run only
    long long changedMs = 0;
};

struct OutRow {
    QString bib;
    QString status;  // "DNS", "DNF", "DSQ"
    long long changedMs = 0;
};

struct OnCourseRow {
    QString bib;
    long long sinceMs = 0;
};

struct RunView {
    QString race;
    int run = 0;
    long long version = 0;
    long long updatedMs = 0;
    QString next;
    std::vector<OnCourseRow> onCourse;  // longest on course first
    std::vector<RankedRow> ranked;      // by rank, ties and unranked rows by bib
    std::vector<OutRow> out;            // by bib
};

// Bibs compare as numbers when both are digits only, else as texts.
bool bibLess(const QString& a, const QString& b);

RunView rankRun(const RaceRecord& race, const RunRecord& run);

}  // namespace sokuho::board
