#pragma once
// The board's state is a fold of the stored reports in arrival order: per race and run, the
// last report for a bib wins, so a correction reaches the page and a repeat changes nothing.
// Every change carries the version of the request that made it (its arrival number), so the
// same store always folds to the same state and the same versions.

#include <QHash>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/ingest_report.h"

namespace sokuho::board {

struct BibRecord {
    QString bib;
    BibStatus status = BibStatus::Started;
    FinishTimes times;        // as sent, for a finish
    long long sinceMs = 0;    // when the board received the start, for a bib on course
    long long changedMs = 0;  // when this bib's record last changed
};

struct RunRecord {
    int run = 0;
    QString next;  // the announced next starter, until that bib moves on
    long long nextChangedMs = 0;
    std::vector<BibRecord> bibs;  // in order of first report
    std::unordered_map<QString, std::size_t> bibIndex;
    long long version = 0;
    long long updatedMs = 0;

    const BibRecord* find(const QString& bib) const;
};

struct RaceRecord {
    QString code;
    std::map<int, RunRecord> runs;
    long long updatedMs = 0;

    const RunRecord* find(int run) const;
};

struct Designation {
    QString race;
    int run = 0;
};

struct Message {
    QString text;
    std::optional<long long> receivedMs;  // nothing before the first message
    long long version = 0;
};

// What one report changed, for the live notices. A race or run appears only with a change of
// its own (a designation, a next starter, a bib), so nothing needs saying of its arrival.
struct Changes {
    std::vector<std::pair<QString, int>> runs;
    bool message = false;
    bool designated = false;
    std::vector<QString> races;  // whose title or start list changed
    bool any() const { return !runs.empty() || message || designated || !races.empty(); }
};

// Everything either of two sets of changes touched.
Changes merged(Changes into, const Changes& more);

class Standings {
public:
    Changes apply(const Report& report, long long version, long long receivedMs);

    const std::vector<RaceRecord>& races() const { return races_; }
    const RaceRecord* race(const QString& code) const;
    const std::optional<Designation>& designated() const { return designated_; }
    long long designatedVersion() const { return designatedVersion_; }
    const Message& message() const { return message_; }

private:
    // The store's number of a report and when it was received.
    struct Arrival {
        long long version;
        long long receivedMs;
    };
    void applyMessage(const Report& report, Arrival arrival, Changes& changes);
    void applyDesignation(const Report& report, Arrival arrival, Changes& changes);
    void applyNextStarter(const Report& report, Arrival arrival, Changes& changes);
    void applyBib(const Report& report, Arrival arrival, Changes& changes);

    RaceRecord& raceFor(const QString& code);
    RunRecord& runFor(RaceRecord& race, int run);
    void touched(RaceRecord& race, RunRecord& run, Arrival arrival, Changes& changes);

    std::vector<RaceRecord> races_;  // in order of first arrival
    std::unordered_map<QString, std::size_t> raceIndex_;
    std::optional<Designation> designated_;
    long long designatedVersion_ = 0;
    Message message_;
};

}  // namespace sokuho::board
