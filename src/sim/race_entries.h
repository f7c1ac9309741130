#pragma once
// Who races in a simulated race: a name, its kana, a team and a class for every bib, made up from
// a small list of common Japanese family and given names (nobody's real entry), and the start
// list file a timing application would export for them, so that a rehearsal shows names.

#include <QString>
#include <string>
#include <vector>

#include "sim/race_plan.h"

namespace sokuho::sim {

struct RaceEntry {
    int bib = 0;
    QString name;      // family and given name apart by a full-width blank, as lists write them
    QString kana;      // likewise, in katakana
    QString team;      // empty for a racer entered on their own
    QString category;  // the class: 男子 or 女子 by age group ("成年男子")
};

// One entry for each bib the race of `options` uses, by bib. The same options give the same
// entries; the race's own chances are not touched.
std::vector<RaceEntry> raceEntries(const RaceOptions& options);

// The start list as a timing application exports it: CP932, CR LF, the header
// ゼッケン,氏名,フリガナ,所属,クラス, then one row a racer with the bib unpadded.
std::string startListCsv(const std::vector<RaceEntry>& entries);

// Beside the log and named after it: ".../demo-101500.txt" -> ".../demo-101500-startlist.csv".
QString startListPath(const QString& logPath);

}  // namespace sokuho::sim
