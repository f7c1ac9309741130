#include "sim/race_log.h"

#include <QFileDevice>
#include <cstdio>

#include "platform/drive_path.h"
#include "platform/user_formats.h"
#include "reports/time_texts.h"
#include "upload/log_file_selection.h"

namespace sokuho::sim {

namespace {

// The run time as the time field holds it ("1:23.45"), or "mm:ss.ff" past ten minutes.
std::string timeFieldText(int centiseconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%02d", centiseconds / 6000, centiseconds / 100 % 60,
                  centiseconds % 100);
    return buf;
}

std::string clockStamp(int secondsOfDay) {
    return longTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0).addSecs(secondsOfDay)));
}

}  // namespace

std::string defaultRaceCode(Category category, const QDate& day) {
    return (category == Category::Alpine ? "AL" : "CC") +
           day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "01";
}

std::string logLine(const RaceEvent& event, std::string_view baseUrl, std::string_view raceCode) {
    const std::string run = std::to_string(event.run);
    if (event.kind != ReportKind::FinishTime)
        return statusReportLine(baseUrl, raceCode, event.kind, event.bib, run);
    const std::string field = timeFieldText(event.centiseconds);
    // The compact form fills its 8 places; a cross-country time of ten minutes or more already
    // has 8 characters, which the field's own rule (made for m:ss.ff) would give up on.
    const std::string compact = field.size() < 8 ? CompactTimeText(field) : field;
    return finishReportLine(baseUrl, raceCode, event.bib, run, compact, ExpandTimeText(field),
                            clockStamp(event.clock));
}

std::vector<std::string> raceLog(const RaceOptions& options, std::string_view baseUrl,
                                 std::string_view raceCode) {
    std::vector<std::string> lines;
    for (const RaceEvent& event : planRace(options))
        lines.push_back(logLine(event, baseUrl, raceCode));
    return lines;
}

bool appendLogLine(QIODevice& log, std::string_view line) {
    QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    bytes += "\r\n";
    if (log.write(bytes) != bytes.size()) return false;
    if (auto* file = qobject_cast<QFileDevice*>(&log)) return file->flush();
    return true;
}

QString defaultLogPath(Category category, const QDateTime& now) {
    const int index = category == Category::Alpine ? 0 : 1;
    return localPath(weblogDayFolder(index, now)) + QStringLiteral("/demo-") +
           now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".txt");
}

}  // namespace sokuho::sim
