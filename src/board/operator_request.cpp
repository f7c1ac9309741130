/*
 * Gives the operator's actions the same stored form as the uploader's requests, with the race's
 * name in the target path. operatorRequest builds that path and raceTarget takes it apart again;
 * both rest on the same leading path.
 */
#include "board/operator_request.h"

#include <QUrl>

#include "board/race_entries.h"
#include "board/race_settings.h"
#include "board/run_phase.h"

namespace sokuho::board {

namespace {

const QByteArray kRacesPath = "/api/races/";

}  // namespace

bool isOperatorKind(std::string_view script) {
    return script == kStartListRequest || script == kTitleRequest || script == kSettingsRequest ||
           script == kPhaseRequest;
}

// The id stays 0 here. A race "A/B" with the tail "/x" gives the target "/api/races/A%2FB/x".
StoredRequest operatorRequest(const char* kind, const QString& race, const QByteArray& tail,
                              QByteArray body, long long atMs) {
    StoredRequest r;
    r.receivedMs = atMs;
    r.peer = "operator";
    r.script = kind;
    // The race is one segment: a "/" in it is escaped too, so the tail is found again.
    r.target = (kRacesPath + QUrl::toPercentEncoding(race) + tail).toStdString();
    r.contentType = "text/plain; charset=utf-8";
    r.body = body.toStdString();
    return r;
}

std::optional<RaceTarget> raceTarget(const StoredRequest& request) {
    QByteArray target = QByteArray::fromStdString(request.target);
    if (!target.startsWith(kRacesPath)) return std::nullopt;
    target.remove(0, kRacesPath.size());
    const qsizetype slash = target.indexOf('/');
    RaceTarget read;
    // Split first, decode after: decoding earlier would turn an escaped "/" into a separator. The
    // tail keeps its leading slash and stays encoded.
    read.race = QUrl::fromPercentEncoding(slash < 0 ? target : target.left(slash));
    if (slash >= 0) read.tail = target.mid(slash);
    return read;
}

}  // namespace sokuho::board
