#pragma once
// The board's answers as the page and the API's users read them: compact JSON in UTF-8, the
// ranking also as CSV, and the small notices of the live socket. The layout of every document
// is written down in docs/board-api.md.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "board/board_state.h"
#include "board/run2_start_order.h"
#include "board/run_ranking.h"

namespace sokuho::board {

// "2026-12-15T10:02:03.123Z"
QString isoUtc(long long ms);

QByteArray racesJson(const BoardState& state);
QByteArray runJson(const RunView& view, bool designated);
QByteArray runCsv(const RunView& view);
// A run's phase as the run's JSON holds it; none is a live run's.
QJsonObject phaseJson(const RunPhase* phase);
QByteArray startOrderJson(const StartOrder& order);
QByteArray startOrderCsv(const StartOrder& order);
// One CSV cell: quoted when it must be, and never read as a formula.
QByteArray csvField(const QString& value);
QByteArray messageJson(const Message& message);
QByteArray feedJson(const BoardState& state);

QByteArray runNotice(const QString& race, int run, long long version);
QByteArray messageNotice(long long version);
QByteArray designatedNotice(const Designation& designated, long long version);
QByteArray raceNotice(const QString& race, long long version);
// The page's sign of life from the board, sent on an otherwise quiet link (browsers do not show a
// page the pings).
QByteArray beatNotice();

}  // namespace sokuho::board
