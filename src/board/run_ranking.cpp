/*
 * Makes the view of one run from its records. Each record goes by its status to the on-course, out
 * or finisher rows; the finishers are then sorted and handed in that order to Ranking, which
 * yields ranks and gaps. In a second run, a finisher's row also looks up the same bib in the first
 * run for the total it is ranked by. Ranking is kept apart so that other code can rank a subset
 * with the same tie rule.
 */
#include "board/run_ranking.h"

#include <algorithm>

#include "board/race_time.h"
#include "board/run_times.h"
#include "platform/cp932_text.h"

namespace sokuho::board {

namespace {

// An empty bib is not a number, so bibLess compares it as text.
bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

QString statusCode(BibStatus status) {
    switch (status) {
        case BibStatus::DidNotStart:
            return QStringLiteral("DNS");
        case BibStatus::DidNotFinish:
            return QStringLiteral("DNF");
        case BibStatus::Disqualified:
            return QStringLiteral("DSQ");
        default:
            return QString();
    }
}

// A finisher's row; `earlier` is the run whose time the total adds, if the run has a total.
RankedRow finishRow(const BibRecord& rec, int run, const RunRecord* earlier) {
    RankedRow row;
    row.bib = rec.bib;
    row.changedMs = rec.changedMs;
    const RunTime own = runTime(rec.times, run);
    // An unreadable time is shown as sent, which is CP932 like every field of a report.
    row.time = text::toUnicode(own.text);
    if (!totalAddsRun(run)) {
        row.rankedByMs = own.ms;
        return row;
    }
    std::optional<long long> firstRunMs;
    // Only a finished first run counts. For any other status the first-run time stays empty, and
    // the total falls back to what the second-run report sent.
    if (const BibRecord* one = earlier ? earlier->find(rec.bib) : nullptr;
        one && one->status == BibStatus::Finished) {
        const RunTime first = runTime(one->times, earlier->run);
        firstRunMs = first.ms;
        row.run1 = text::toUnicode(first.text);
        // A correction of the first run alters the total too, so the row counts as changed at the
        // later of the two moments.
        row.changedMs = std::max(row.changedMs, one->changedMs);
    }
    // Hands over the raw fields rather than the run's own time, which may itself have come from
    // ttime. With a first run of 62000 and an st2 of "1:01.50" the total is 123500, shown as
    // "2:03.50".
    row.rankedByMs = secondRunTotal(firstRunMs, rec.times);
    if (row.rankedByMs) row.total = QString::fromStdString(formatRaceTime(*row.rankedByMs));
    return row;
}

// The run's rows before ranking: on course longest first, out by bib, finishers in order of
// first report.
RunView runRows(const RaceRecord& race, const RunRecord& run) {
    RunView view;
    view.race = race.code;
    view.run = run.run;
    view.version = run.version;
    view.updatedMs = run.updatedMs;
    view.next = run.next;

    const auto earlierRun = totalAddsRun(run.run);
    view.totals = earlierRun.has_value();
    const RunRecord* earlier = earlierRun ? race.find(*earlierRun) : nullptr;
    for (const BibRecord& rec : run.bibs) {
        switch (rec.status) {
            case BibStatus::Started:
                view.onCourse.push_back({rec.bib, rec.sinceMs});
                break;
            case BibStatus::DidNotStart:
            case BibStatus::DidNotFinish:
            case BibStatus::Disqualified:
                view.out.push_back({rec.bib, statusCode(rec.status), rec.changedMs});
                break;
            case BibStatus::Finished:
                view.ranked.push_back(finishRow(rec, run.run, earlier));
                break;
        }
    }
    // The earliest start is the longest on course; equal starts keep the order of their records.
    std::stable_sort(
        view.onCourse.begin(), view.onCourse.end(),
        [](const OnCourseRow& a, const OnCourseRow& b) { return a.sinceMs < b.sinceMs; });
    std::stable_sort(view.out.begin(), view.out.end(),
                     [](const OutRow& a, const OutRow& b) { return bibLess(a.bib, b.bib); });
    return view;
}

// Puts the finishers in ranking order (by time; ties, and unreadable times last, by bib) and
// gives each readable one its rank and gap to the leader.
void assignRanks(std::vector<RankedRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const RankedRow& a, const RankedRow& b) {
        // Past this test both rows have a time or neither has, so checking one of them below is
        // enough before reading both.
        if (a.rankedByMs.has_value() != b.rankedByMs.has_value()) return a.rankedByMs.has_value();
        if (a.rankedByMs && *a.rankedByMs != *b.rankedByMs) return *a.rankedByMs < *b.rankedByMs;
        return bibLess(a.bib, b.bib);
    });
    Ranking ranking;
    for (RankedRow& row : rows) {
        // Unreadable rows keep an empty rank and take no place; being sorted last, they come after
        // all ranked ones.
        if (!row.rankedByMs) continue;
        const Ranking::Place place = ranking.add(*row.rankedByMs);
        row.rank = place.rank;
        row.behind = QString::fromStdString(formatBehind(place.behindMs));
    }
}

}  // namespace

bool bibLess(const QString& a, const QString& b) {
    if (digitsOnly(a) && digitsOnly(b)) {
        QString x = a, y = b;
        while (x.size() > 1 && x.front() == QLatin1Char('0')) x.remove(0, 1);
        while (y.size() > 1 && y.front() == QLatin1Char('0')) y.remove(0, 1);
        // With leading zeros gone, fewer digits mean a smaller number, so "9" comes before "10".
        // No conversion to an integer is needed, and a long bib cannot overflow.
        if (x.size() != y.size()) return x.size() < y.size();
        if (x != y) return x < y;
    }
    // Also reached by number bibs of equal value, where the text decides: "007" comes before "7".
    return a < b;
}

Ranking::Place Ranking::add(long long ms) {
    if (count_ == 0) leader_ = ms;
    // A tie is seen only against the time just before, hence the need for sorted input. Times
    // 60000, 60000, 61000 get ranks 1, 1, 3 and gaps 0, 0, 1000. The count test keeps a first time
    // of 0 from matching the initial last_ and getting rank 0.
    const int rank = count_ > 0 && ms == last_ ? lastRank_ : count_ + 1;
    ++count_;
    last_ = ms;
    lastRank_ = rank;
    return {rank, ms - leader_};
}

RunView rankRun(const RaceRecord& race, const RunRecord& run) {
    RunView view = runRows(race, run);
    assignRanks(view.ranked);
    return view;
}

}  // namespace sokuho::board
