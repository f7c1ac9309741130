#pragma once
// The simulated race written as the timing application writes its web log: one report URL per
// line, CP932, CR LF, each line appended and flushed on its own so that a follower reading the
// file at any moment sees whole lines only (and at most a last line still waiting for its end).

#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "sim/race_plan.h"

namespace sokuho::sim {

// "AL" or "CC", then yyyymmdd of the day, then "01": the 12 bytes the uploader takes after
// "tcode=".
std::string defaultRaceCode(Category category, const QDate& day);

// The log line of one event, built by the same report builders as the manual reports, without
// the send stamp (the uploader adds it when it sends the line). `baseUrl` and `raceCode` are
// CP932 bytes.
std::string logLine(const RaceEvent& event, std::string_view baseUrl, std::string_view raceCode);

// Every line of the race, in order.
std::vector<std::string> raceLog(const RaceOptions& options, std::string_view baseUrl,
                                 std::string_view raceCode);

// Appends the line and CR LF and flushes; false when the device did not take it whole.
bool appendLogLine(QIODevice& log, std::string_view line);

// Where the simulator writes when not told: the category's Weblog day folder of `now` under the
// drive mapping, file "demo-HHMMSS.txt".
QString defaultLogPath(Category category, const QDateTime& now);

}  // namespace sokuho::sim
