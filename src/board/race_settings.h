#pragma once
// The race office's settings of a race beside its title: how many of the best of run 1 start
// run 2 in reverse order, and how long protests stay open after results are posted. Each change
// travels through the store as a request of its own, as a title does, so it survives a restart
// and reaches every board in the same order as the reports.

#include <QJsonObject>
#include <QString>
#include <optional>
#include <variant>

#include "board/ingest_report.h"

namespace sokuho::board {

inline constexpr const char* kSettingsRequest = "race-settings";

struct RaceSettings {
    static constexpr int kDefaultReverse = 30;
    static constexpr int kMostReverse = 999;
    static constexpr int kDefaultProtestMinutes = 15;
    static constexpr int kFewestProtestMinutes = 1;
    static constexpr int kMostProtestMinutes = 120;

    int reverse = kDefaultReverse;  // 0: run 2 starts in run-1 order
    int protestMinutes = kDefaultProtestMinutes;
};

// What one change sets; what it leaves out stays as it was.
struct SettingsChange {
    QString race;
    std::optional<int> reverse;
    std::optional<int> protestMinutes;
};

// Why a value cannot be taken; the empty text when it can.
QString reverseFault(int reverse);
QString protestMinutesFault(int minutes);

// The reverse count (`reverse`) and protest time (`protestMinutes`) a JSON object gives, each
// when present (the race left empty), or why one cannot be taken: not a whole number, or out of
// range.
std::variant<SettingsChange, QString> readSettingsFields(const QJsonObject& object);

// The request to store for a change of a valid reverse count or protest time (or both),
// received at `atMs`.
StoredRequest settingsRequest(const SettingsChange& change, long long atMs);

// What a stored settings request says; nothing for any other request, or for one whose values
// are out of range (the board wrote it: such a request is passed over, never half applied).
std::optional<SettingsChange> settingsChange(const StoredRequest& request);

void applySettings(RaceSettings& settings, const SettingsChange& change);

}  // namespace sokuho::board
