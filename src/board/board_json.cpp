/*
 * Turns the board's state and its prepared views into JSON documents, CSV tables and one-object
 * notices. The functions keep no state and only read what they are given; ranks and orders arrive
 * worked out, and rows are written in the order they come. Start list fields go into the rows
 * through shared helpers, and the documents and notices end in the same compact serialisation. An
 * absent value is an explicit null under some keys and a left-out key under others, so a reader of
 * the JSON must expect both.
 */
#include "board/board_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "board/race_time.h"
#include "board/run_phase.h"

namespace sokuho::board {

namespace {

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// An empty optional becomes null and keeps its key. A held 0 is a real instant here and gives
// 1970-01-01T00:00:00.000Z, unlike the plain updatedMs fields below, where 0 is written as null.
QJsonValue timeOrNull(const std::optional<long long>& ms) {
    return ms ? QJsonValue(isoUtc(*ms)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QByteArray csvField(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // A spreadsheet runs a cell that starts like a formula; a quote in front makes it text. The
    // first character as sent decides, before any trimming the spreadsheet does.
    static constexpr QByteArrayView kFormulaStart = "=+-@\t\r";
    // Done before the CSV quoting, so that the added quote ends up inside the cell: =1,2 becomes
    // '=1,2 and then "'=1,2".
    if (!bytes.isEmpty() && kFormulaStart.contains(bytes.front())) bytes.prepend('\'');
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        // Inner quotes are doubled before the outer pair goes on; the other way round, the outer
        // pair would be doubled too. The value 5"A leaves as "5""A".
        bytes.replace("\"", "\"\"");
        return '"' + bytes + '"';
    }
    return bytes;
}

namespace {

// A row's start list fields; none when its bib has no entry, and no empty ones.
void addRacer(QJsonObject& row, const Racer* racer) {
    if (!racer) return;
    // The name goes in even when it is empty, so its key tells a bib with an entry from one
    // without.
    row.insert("name", racer->name);
    if (!racer->kana.isEmpty()) row.insert("kana", racer->kana);
    if (!racer->team.isEmpty()) row.insert("team", racer->team);
    if (!racer->category.isEmpty()) row.insert("category", racer->category);
    if (!racer->note.isEmpty()) row.insert("note", racer->note);
}

// The key is present only on a row that holds a correction time; it is left out, not null,
// otherwise.
void addCorrected(QJsonObject& row, const std::optional<long long>& correctedMs) {
    if (correctedMs) row.insert("corrected", isoUtc(*correctedMs));
}

// These milliseconds are a race time, not an instant, so they are formatted by formatRaceTime and
// not as a date.
QJsonValue timeText(const std::optional<long long>& ms) {
    return ms ? QJsonValue(QString::fromStdString(formatRaceTime(*ms)))
              : QJsonValue(QJsonValue::Null);
}

QJsonObject toBeatJson(const TimeToBeat& toBeat) {
    return QJsonObject{{"lead", timeText(toBeat.leadMs)}, {"third", timeText(toBeat.thirdMs)}};
}

QByteArray racerCsv(const Racer* racer) {
    // Three commas make four empty cells, as many as a racer fills, so the columns after them stay
    // under their headings.
    if (!racer) return ",,,";
    return csvField(racer->name) + ',' + csvField(racer->kana) + ',' + csvField(racer->team) + ',' +
           csvField(racer->category);
}

}  // namespace

QString isoUtc(long long ms) {
    // Reading the instant as UTC makes the text end in Z and keeps it independent of the machine's
    // time zone.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonObject phaseJson(const RunPhase* phase) {
    // A default RunPhase stands in when none is recorded, so the object has the same five keys
    // either way.
    const RunPhase live;
    const RunPhase& p = phase ? *phase : live;
    return QJsonObject{{"phase", phaseName(p.phase)},
                       {"posted", timeOrNull(p.postedMs)},
                       {"protestEnds", timeOrNull(p.protestEndsMs)},
                       {"official", timeOrNull(p.officialMs)},
                       {"reopened", timeOrNull(p.reopenedMs)}};
}

QByteArray racesJson(const BoardState& state) {
    const Standings& standings = state.standings();
    QJsonArray races;
    for (const RaceRecord& race : standings.races()) {
        QJsonArray runs;
        for (const auto& [number, run] : race.runs) runs.append(number);
        // Null for a race without entries: its title is then null and its categories an empty
        // array, while settings() falls back on the defaults.
        const RaceEntries* entries = state.entries(race.code);
        QJsonArray categories;
        if (entries)
            for (const QString& category : entries->categories) categories.append(category);
        races.append(QJsonObject{
            {"race", race.code},
            {"title", entries && !entries->title.isEmpty() ? QJsonValue(entries->title)
                                                           : QJsonValue(QJsonValue::Null)},
            {"reverse", state.settings(race.code).reverse},
            {"protestMinutes", state.settings(race.code).protestMinutes},
            {"categories", categories},
            {"runs", runs},
            {"updated",
             race.updatedMs ? QJsonValue(isoUtc(race.updatedMs)) : QJsonValue(QJsonValue::Null)}});
    }
    // Stays null when no run is designated; otherwise it becomes an object with the race and the
    // run.
    QJsonValue designated(QJsonValue::Null);
    if (const auto& d = standings.designated()) {
        designated = QJsonObject{{"race", d->race}, {"run", d->run}};
    }
    return compact(QJsonObject{{"designated", designated}, {"races", races}});
}

QByteArray runJson(const RunView& view, bool designated) {
    QJsonValue nextRacer(QJsonValue::Null);
    // Depends on the racer alone: the document can name a next bib and still hold null for its
    // racer.
    if (view.nextRacer) {
        QJsonObject o;
        addRacer(o, view.nextRacer);
        nextRacer = o;
    }
    QJsonArray onCourse;
    for (const OnCourseRow& row : view.onCourse) {
        QJsonObject o{{"bib", row.bib}, {"since", isoUtc(row.sinceMs)}};
        addRacer(o, row.racer);
        o.insert("toBeat", toBeatJson(row.toBeat));
        onCourse.append(o);
    }
    QJsonArray ranked;
    for (const RankedRow& row : view.ranked) {
        // An unranked row keeps its rank key with null, whereas categoryRank below is left out
        // when there is none.
        QJsonObject o{{"rank", row.rank ? QJsonValue(*row.rank) : QJsonValue(QJsonValue::Null)},
                      {"bib", row.bib},
                      {"time", row.time},
                      {"behind", row.behind},
                      {"status", QStringLiteral("FIN")},
                      {"changed", isoUtc(row.changedMs)}};
        // Without totals both keys are left out. The CSV does not look at this flag: its columns
        // are fixed, and it writes the two texts as they stand.
        if (view.totals) {
            o.insert("run1", row.run1);
            o.insert("total", row.total);
        }
        addRacer(o, row.racer);
        // The category rank and the gap in the category go in together or not at all, so a reader
        // need test only one of them.
        if (row.categoryRank) {
            o.insert("categoryRank", *row.categoryRank);
            o.insert("categoryBehind", row.categoryBehind);
        }
        addCorrected(o, row.correctedMs);
        ranked.append(o);
    }
    QJsonArray out;
    for (const OutRow& row : view.out) {
        // A row here has no rank or time; its status stands in their place.
        QJsonObject o{{"bib", row.bib}, {"status", row.status}, {"changed", isoUtc(row.changedMs)}};
        addRacer(o, row.racer);
        addCorrected(o, row.correctedMs);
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
        {"nextToBeat",
         view.next.isEmpty() ? QJsonValue(QJsonValue::Null) : toBeatJson(view.nextToBeat)},
        {"phase", phaseJson(view.phase)},
        {"onCourse", onCourse},
        {"ranked", ranked},
        {"out", out}});
}

// Each row must carry eleven commas to match the twelve headings; a new column has to go into the
// heading and both loops. The ranked rows come first, then those out.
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
        // The leading comma leaves rank empty, the five after the bib skip time, behind, run1 and
        // total, and the last one leaves categoryRank empty.
        csv += ',' + csvField(row.bib) + ",,,,," + csvField(row.status) + ',' +
               racerCsv(row.racer) + ",\r\n";
    }
    return csv;
}

QByteArray startOrderJson(const StartOrder& order) {
    QJsonArray rows;
    for (const StartOrderRow& row : order.order) {
        QJsonObject o{{"order", row.order}, {"bib", row.bib}, {"started", row.started}};
        // The first run's own order has no run-1 rank yet.
        if (row.run1Rank > 0) {
            o.insert("run1Rank", row.run1Rank);
            o.insert("run1", row.run1);
        }
        addRacer(o, row.racer);
        rows.append(o);
    }
    QJsonArray notStarting;
    for (const NotStartingRow& row : order.notStarting) {
        QJsonObject o{{"bib", row.bib}, {"status", row.status}};
        // A racer who is not starting may have no first-run time; the key is then left out.
        if (!row.run1.isEmpty()) o.insert("run1", row.run1);
        addRacer(o, row.racer);
        notStarting.append(o);
    }
    return compact(QJsonObject{
        {"reverse", order.reverse},
        {"next", order.next.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(order.next)},
        {"order", rows},
        {"notStarting", notStarting}});
}

QByteArray startOrderCsv(const StartOrder& order) {
    QByteArray csv = "order,bib,run1Rank,run1,started,status,name,kana,team,category\r\n";
    for (const StartOrderRow& row : order.order) {
        // A run1Rank of 0 is written as 0, where the JSON leaves the key out. The two commas after
        // started leave the status cell empty, since only the rows below have one.
        csv += QByteArray::number(row.order) + ',' + csvField(row.bib) + ',' +
               QByteArray::number(row.run1Rank) + ',' + csvField(row.run1) + ',' +
               (row.started ? "true" : "false") + ",," + racerCsv(row.racer) + "\r\n";
    }
    for (const NotStartingRow& row : order.notStarting) {
        // Order, run1Rank and started stay empty here, and the row still comes to nine commas for
        // the ten headings.
        csv += ',' + csvField(row.bib) + ",," + csvField(row.run1) + ",," + csvField(row.status) +
               ',' + racerCsv(row.racer) + "\r\n";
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
    // Walked backwards because BoardState adds each new entry at the back: the newest request
    // comes first in the answer.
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

// A notice carries no rows, only which run it concerns and a version; the topic tells the kinds of
// notice apart.
QByteArray runNotice(const QString& race, int run, long long version) {
    return compact(
        QJsonObject{{"topic", "run"}, {"race", race}, {"run", run}, {"version", version}});
}

// It has no version, as it reports no change.
QByteArray beatNotice() {
    return compact(QJsonObject{{"topic", "beat"}});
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
