#include "board/board_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sokuho::board {

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonValue timeOrNull(const std::optional<long long>& ms) {
    return ms ? QJsonValue(isoUtc(*ms)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QByteArray csvField(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // A spreadsheet runs a cell that starts like a formula; a quote in front makes it text. The
    // first character as sent decides, before any trimming the spreadsheet does.
    static constexpr QByteArrayView kFormulaStart = "=+-@\t\r";
    if (!bytes.isEmpty() && kFormulaStart.contains(bytes.front())) bytes.prepend('\'');
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        return '"' + bytes + '"';
    }
    return bytes;
}

namespace {

// A row's start list fields; none when its bib has no entry, and no empty ones.
void addRacer(QJsonObject& row, const Racer* racer) {
    if (!racer) return;
    row.insert("name", racer->name);
    if (!racer->kana.isEmpty()) row.insert("kana", racer->kana);
    if (!racer->team.isEmpty()) row.insert("team", racer->team);
    if (!racer->category.isEmpty()) row.insert("category", racer->category);
}

QByteArray racerCsv(const Racer* racer) {
    if (!racer) return ",,,";
    return csvField(racer->name) + ',' + csvField(racer->kana) + ',' + csvField(racer->team) + ',' +
           csvField(racer->category);
}

}  // namespace

QString isoUtc(long long ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray racesJson(const BoardState& state) {
    const Standings& standings = state.standings();
    QJsonArray races;
    for (const RaceRecord& race : standings.races()) {
        QJsonArray runs;
        for (const auto& [number, run] : race.runs) runs.append(number);
        const RaceEntries* entries = state.entries(race.code);
        QJsonArray categories;
        if (entries)
            for (const QString& category : entries->categories) categories.append(category);
        races.append(QJsonObject{
            {"race", race.code},
            {"title", entries && !entries->title.isEmpty() ? QJsonValue(entries->title)
                                                           : QJsonValue(QJsonValue::Null)},
            {"categories", categories},
            {"runs", runs},
            {"updated",
             race.updatedMs ? QJsonValue(isoUtc(race.updatedMs)) : QJsonValue(QJsonValue::Null)}});
    }
    QJsonValue designated(QJsonValue::Null);
    if (const auto& d = standings.designated()) {
        designated = QJsonObject{{"race", d->race}, {"run", d->run}};
    }
    return compact(QJsonObject{{"designated", designated}, {"races", races}});
}

QByteArray runJson(const RunView& view, bool designated) {
    QJsonValue nextRacer(QJsonValue::Null);
    if (view.nextRacer) {
        QJsonObject o;
        addRacer(o, view.nextRacer);
        nextRacer = o;
    }
    QJsonArray onCourse;
    for (const OnCourseRow& row : view.onCourse) {
        QJsonObject o{{"bib", row.bib}, {"since", isoUtc(row.sinceMs)}};
        addRacer(o, row.racer);
        onCourse.append(o);
    }
    QJsonArray ranked;
    for (const RankedRow& row : view.ranked) {
        QJsonObject o{{"rank", row.rank ? QJsonValue(*row.rank) : QJsonValue(QJsonValue::Null)},
                      {"bib", row.bib},
                      {"time", row.time},
                      {"behind", row.behind},
                      {"status", QStringLiteral("FIN")},
                      {"changed", isoUtc(row.changedMs)}};
        if (view.totals) {
            o.insert("run1", row.run1);
            o.insert("total", row.total);
        }
        addRacer(o, row.racer);
        if (row.categoryRank) {
            o.insert("categoryRank", *row.categoryRank);
            o.insert("categoryBehind", row.categoryBehind);
        }
        ranked.append(o);
    }
    QJsonArray out;
    for (const OutRow& row : view.out) {
        QJsonObject o{{"bib", row.bib}, {"status", row.status}, {"changed", isoUtc(row.changedMs)}};
        addRacer(o, row.racer);
        out.append(o);
    }
    return compact(QJsonObject{
        {"race", view.race},
        {"run", view.run},
        {"designated", designated},
        {"version", view.version},
        {"updated",
         view.updatedMs ? QJsonValue(isoUtc(view.updatedMs)) : QJsonValue(QJsonValue::Null)},
        {"next", view.next.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(view.next)},
        {"nextRacer", nextRacer},
        {"onCourse", onCourse},
        {"ranked", ranked},
        {"out", out}});
}

QByteArray runCsv(const RunView& view) {
    QByteArray csv =
        "rank,bib,time,behind,run1,total,status,name,kana,team,category,categoryRank\r\n";
    for (const RankedRow& row : view.ranked) {
        csv += (row.rank ? QByteArray::number(*row.rank) : QByteArray()) + ',' + csvField(row.bib) +
               ',' + csvField(row.time) + ',' + csvField(row.behind) + ',' + csvField(row.run1) +
               ',' + csvField(row.total) + ",FIN," + racerCsv(row.racer) + ',' +
               (row.categoryRank ? QByteArray::number(*row.categoryRank) : QByteArray()) + "\r\n";
    }
    for (const OutRow& row : view.out) {
        csv += ',' + csvField(row.bib) + ",,,,," + csvField(row.status) + ',' +
               racerCsv(row.racer) + ",\r\n";
    }
    return csv;
}

QByteArray messageJson(const Message& message) {
    return compact(QJsonObject{{"text", message.text},
                               {"received", timeOrNull(message.receivedMs)},
                               {"version", message.version}});
}

QByteArray feedJson(const BoardState& state) {
    QJsonArray feed;
    const auto& entries = state.feed();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        feed.append(QJsonObject{
            {"id", it->id},
            {"received", isoUtc(it->receivedMs)},
            {"peer", it->peer},
            {"script", it->script},
            {"target", it->target},
            {"taken", it->understood ? QStringLiteral("ok") : QStringLiteral("not understood")},
            {"reason", it->reason}});
    }
    return compact(QJsonObject{{"feed", feed}});
}

QByteArray runNotice(const QString& race, int run, long long version) {
    return compact(
        QJsonObject{{"topic", "run"}, {"race", race}, {"run", run}, {"version", version}});
}

QByteArray messageNotice(long long version) {
    return compact(QJsonObject{{"topic", "message"}, {"version", version}});
}

QByteArray designatedNotice(const Designation& designated, long long version) {
    return compact(QJsonObject{{"topic", "designated"},
                               {"race", designated.race},
                               {"run", designated.run},
                               {"version", version}});
}

QByteArray raceNotice(const QString& race, long long version) {
    return compact(QJsonObject{{"topic", "race"}, {"race", race}, {"version", version}});
}

}  // namespace sokuho::board
