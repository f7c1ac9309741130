#pragma once
// The operator's requests as the store keeps them beside the uploader's: a kind in place of a
// script name, and the target of the API path that made it ("/api/races/{race}/runs/2/phase",
// the race percent-encoded), so that a stored request reads as what was asked.

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>

#include "board/ingest_report.h"

namespace sokuho::board {

// Whether a stored request is the operator's (its script one of the operator's kinds).
bool isOperatorKind(std::string_view script);

// A request of `kind` for `race`, the path after the race being `tail`, received at `atMs`.
StoredRequest operatorRequest(const char* kind, const QString& race, const QByteArray& tail,
                              QByteArray body, long long atMs);

// The race a stored operator request names and the path after it; nothing when its target is
// not under /api/races/.
struct RaceTarget {
    QString race;
    QByteArray tail;  // "" for the race itself, "/start-list", "/runs/2/phase"
};
std::optional<RaceTarget> raceTarget(const StoredRequest& request);

}  // namespace sokuho::board
