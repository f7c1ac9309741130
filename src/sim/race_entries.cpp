/*
 * Plans the race once just to learn which bibs it uses, then draws a name, team and class for each
 * bib in ascending order. The entries can then be turned into CSV bytes, and the path for that
 * file is derived from the log's path. All draws come from one dice in a fixed order, so adding a
 * draw or a list item can change the entries a given seed yields.
 */
#include "sim/race_entries.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <set>

#include "platform/cp932_text.h"
#include "sim/dice.h"

namespace sokuho::sim {

namespace {

struct Name {
    const char* written;
    const char* kana;
};

// Among the most common family names in Japan.
constexpr Name kFamilyNames[] = {
    {"佐藤", "サトウ"},   {"鈴木", "スズキ"},   {"高橋", "タカハシ"}, {"田中", "タナカ"},
    {"伊藤", "イトウ"},   {"渡辺", "ワタナベ"}, {"山本", "ヤマモト"}, {"中村", "ナカムラ"},
    {"小林", "コバヤシ"}, {"加藤", "カトウ"},   {"吉田", "ヨシダ"},   {"山田", "ヤマダ"},
    {"佐々木", "ササキ"}, {"山口", "ヤマグチ"}, {"松本", "マツモト"}, {"井上", "イノウエ"},
    {"木村", "キムラ"},   {"林", "ハヤシ"},     {"斎藤", "サイトウ"}, {"清水", "シミズ"},
};

constexpr Name kMensNames[] = {
    {"翔太", "ショウタ"}, {"大輔", "ダイスケ"}, {"健太", "ケンタ"}, {"拓也", "タクヤ"},
    {"直樹", "ナオキ"},   {"誠", "マコト"},     {"蓮", "レン"},     {"悠斗", "ユウト"},
    {"大翔", "ヒロト"},   {"隆", "タカシ"},     {"浩二", "コウジ"}, {"和也", "カズヤ"},
};

constexpr Name kWomensNames[] = {
    {"陽子", "ヨウコ"},   {"美咲", "ミサキ"}, {"結衣", "ユイ"},     {"愛", "アイ"},
    {"恵", "メグミ"},     {"彩", "アヤ"},     {"真由美", "マユミ"}, {"陽菜", "ヒナ"},
    {"さくら", "サクラ"}, {"葵", "アオイ"},   {"由美子", "ユミコ"}, {"舞", "マイ"},
};

// Made-up clubs and schools.
constexpr const char* kTeams[] = {
    "白樺SC",       "青嶺スキー部", "雪原クラブ", "風花レーシング",
    "つらら山岳会", "北斗スキー会", "みずならSC", "銀雪高校",
};

constexpr const char* kAgeGroups[] = {"少年", "成年", "壮年"};

// Taking the array by reference lets N be deduced, so the highest index asked for follows the
// list's length: 19 for the 20 family names.
template <typename T, std::size_t N>
const T& pick(const T (&list)[N], Dice& dice) {
    return list[dice.between(0, int(N) - 1)];
}

QString utf8(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

std::vector<RaceEntry> raceEntries(const RaceOptions& options) {
    // A racer has several events, and an alpine finisher has them in two runs; the set keeps each
    // bib once and sorts them.
    std::set<int> bibs;
    for (const RaceEvent& event : planRace(options)) bibs.insert(event.bib);
    // A dice of its own, so the entries leave the race as the seed makes it.
    Dice dice(options.seed);
    std::vector<RaceEntry> entries;
    for (const int bib : bibs) {
        const bool woman = dice.percent(40);
        const Name& family = pick(kFamilyNames, dice);
        const Name& given = woman ? pick(kWomensNames, dice) : pick(kMensNames, dice);
        const QString blank(QChar(0x3000));
        RaceEntry e;
        e.bib = bib;
        e.name = utf8(family.written) + blank + utf8(given.written);
        e.kana = utf8(family.kana) + blank + utf8(given.kana);
        // In the 8 percent case the team draw is skipped, and the age group takes the next draw
        // instead.
        e.team = dice.percent(8) ? QString() : utf8(pick(kTeams, dice));
        e.category = utf8(pick(kAgeGroups, dice)) + utf8(woman ? "女子" : "男子");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string startListCsv(const std::vector<RaceEntry>& entries) {
    // The made-up texts hold no comma, quote or line break, so no field needs quotes.
    QString csv = QStringLiteral("ゼッケン,氏名,フリガナ,所属,クラス\r\n");
    for (const RaceEntry& e : entries)
        csv += QString::number(e.bib) + u',' + e.name + u',' + e.kana + u',' + e.team + u',' +
               e.category + QStringLiteral("\r\n");
    return text::fromUnicode(csv);
}

QString startListPath(const QString& logPath) {
    // Only the last extension is cut, together with its dot: "demo.txt" has the suffix "txt", so 4
    // characters go and "demo-startlist.csv" results. A path without an extension is kept whole.
    const QString suffix = QFileInfo(logPath).suffix();
    const QString stem = suffix.isEmpty() ? logPath : logPath.chopped(suffix.size() + 1);
    return stem + QStringLiteral("-startlist.csv");
}

}  // namespace sokuho::sim
