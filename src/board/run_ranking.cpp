#include "board/run_ranking.h"

#include <algorithm>

#include "board/race_time.h"
#include "platform/cp932_text.h"

namespace sokuho::board {

namespace {

bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

QString shown(const std::string& timeText) {
    return QString::fromStdString(text::trim(timeText));
}

// The time a first-run finish is ranked by: `ttime`, or `st1` when `ttime` is blank.
const std::string& firstRunText(const BibRecord& rec) {
    return text::trim(rec.ttime).empty() ? rec.st1 : rec.ttime;
}

// The second run's own time: `st2`, or `ttime` when `st2` is blank.
const std::string& secondRunText(const BibRecord& rec) {
    return text::trim(rec.st2).empty() ? rec.ttime : rec.st2;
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

}  // namespace

bool bibLess(const QString& a, const QString& b) {
    if (digitsOnly(a) && digitsOnly(b)) {
        QString x = a, y = b;
        while (x.size() > 1 && x.front() == QLatin1Char('0')) x.remove(0, 1);
        while (y.size() > 1 && y.front() == QLatin1Char('0')) y.remove(0, 1);
        if (x.size() != y.size()) return x.size() < y.size();
        if (x != y) return x < y;
    }
    return a < b;
}

RunView rankRun(const RaceRecord& race, const RunRecord& run) {
    RunView view;
    view.race = race.code;
    view.run = run.run;
    view.version = run.version;
    view.updatedMs = run.updatedMs;
    view.next = run.next;

    const RunRecord* first = run.run == 2 ? race.find(1) : nullptr;
    struct Timed {
        RankedRow row;
        std::optional<long long> value;
    };
    std::vector<Timed> timed;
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
            case BibStatus::Finished: {
                Timed t;
                t.row.bib = rec.bib;
                t.row.changedMs = rec.changedMs;
                if (run.run != 2) {
                    t.value = parseRaceTime(firstRunText(rec));
                    t.row.time = t.value ? QString::fromStdString(formatRaceTime(*t.value))
                                         : shown(firstRunText(rec));
                } else {
                    const auto own = parseRaceTime(secondRunText(rec));
                    t.row.time = own ? QString::fromStdString(formatRaceTime(*own))
                                     : shown(secondRunText(rec));
                    std::optional<long long> firstTime;
                    if (const BibRecord* one = first ? first->find(rec.bib) : nullptr;
                        one && one->status == BibStatus::Finished) {
                        firstTime = parseRaceTime(firstRunText(*one));
                        t.row.changedMs = std::max(t.row.changedMs, one->changedMs);
                        t.row.run1 = firstTime ? QString::fromStdString(formatRaceTime(*firstTime))
                                               : shown(firstRunText(*one));
                    }
                    if (firstTime && parseRaceTime(rec.st2)) {
                        t.value = *firstTime + *parseRaceTime(rec.st2);
                    } else {
                        t.value = parseRaceTime(rec.ttime);
                    }
                    t.row.total =
                        t.value ? QString::fromStdString(formatRaceTime(*t.value)) : QString();
                }
                timed.push_back(std::move(t));
                break;
            }
        }
    }

    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) {
        if (a.value.has_value() != b.value.has_value()) return a.value.has_value();
        if (a.value && *a.value != *b.value) return *a.value < *b.value;
        return bibLess(a.row.bib, b.row.bib);
    });
    std::optional<long long> leader;
    int position = 0;
    std::optional<long long> previous;
    int previousRank = 0;
    for (Timed& t : timed) {
        ++position;
        if (!t.value) {
            view.ranked.push_back(std::move(t.row));
            continue;
        }
        if (!leader) leader = *t.value;
        // Ties share a rank; the next distinct time takes its place in the order (1, 1, 3).
        const int rank = previous && *previous == *t.value ? previousRank : position;
        previous = *t.value;
        previousRank = rank;
        t.row.rank = rank;
        t.row.behind = QString::fromStdString(formatBehind(*t.value - *leader));
        view.ranked.push_back(std::move(t.row));
    }

    std::stable_sort(
        view.onCourse.begin(), view.onCourse.end(),
        [](const OnCourseRow& a, const OnCourseRow& b) { return a.sinceMs < b.sinceMs; });
    std::stable_sort(view.out.begin(), view.out.end(),
                     [](const OutRow& a, const OutRow& b) { return bibLess(a.bib, b.bib); });
    return view;
}

}  // namespace sokuho::board
