/*
 * Carries changes to a race's settings into stored requests and back. settingsRequest writes only
 * the fields a change sets, as JSON; settingsChange checks script and target, then has
 * readSettingsFields check the body's values. Absent fields stay unset all the way to
 * applySettings, which leaves the matching settings alone.
 */
#include "board/race_settings.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "board/operator_request.h"

namespace sokuho::board {

namespace {

// These keys are both written and read; under a new name, a value already stored would count as
// absent.
const QString kReverse = QStringLiteral("reverse");
const QString kProtestMinutes = QStringLiteral("protestMinutes");

// A whole number held by a JSON value; nothing for any other value (1.5, "15", true).
std::optional<int> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (d != double(qint64(d)) || d < -1e9 || d > 1e9) return std::nullopt;
    return int(d);
}

}  // namespace

// 0 and 999 pass, 1000 gets the message.
QString reverseFault(int reverse) {
    if (reverse < 0 || reverse > RaceSettings::kMostReverse)
        return QStringLiteral("reverse must be 0 to %1").arg(RaceSettings::kMostReverse);
    return {};
}

QString protestMinutesFault(int minutes) {
    if (minutes < RaceSettings::kFewestProtestMinutes ||
        minutes > RaceSettings::kMostProtestMinutes)
        return QStringLiteral("protestMinutes must be %1 to %2")
            .arg(RaceSettings::kFewestProtestMinutes)
            .arg(RaceSettings::kMostProtestMinutes);
    return {};
}

// Values are not checked here, and one out of range would be refused on reading back.
StoredRequest settingsRequest(const SettingsChange& change, long long atMs) {
    QJsonObject body;
    if (change.reverse) body.insert(kReverse, *change.reverse);
    if (change.protestMinutes) body.insert(kProtestMinutes, *change.protestMinutes);
    return operatorRequest(kSettingsRequest, change.race, {},
                           QJsonDocument(body).toJson(QJsonDocument::Compact), atMs);
}

std::variant<SettingsChange, QString> readSettingsFields(const QJsonObject& object) {
    SettingsChange change;
    if (object.contains(kReverse)) {
        // A key that is present but holds null or text yields no number, which is a fault, unlike
        // a missing key.
        change.reverse = wholeNumber(object.value(kReverse));
        if (!change.reverse) return QStringLiteral("reverse must be a whole number");
        if (QString fault = reverseFault(*change.reverse); !fault.isEmpty()) return fault;
    }
    if (object.contains(kProtestMinutes)) {
        change.protestMinutes = wholeNumber(object.value(kProtestMinutes));
        if (!change.protestMinutes) return QStringLiteral("protestMinutes must be a whole number");
        if (QString fault = protestMinutesFault(*change.protestMinutes); !fault.isEmpty())
            return fault;
    }
    return change;
}

std::optional<SettingsChange> settingsChange(const StoredRequest& request) {
    if (request.script != kSettingsRequest) return std::nullopt;
    const auto target = raceTarget(request);
    if (!target || !target->tail.isEmpty()) return std::nullopt;
    // A body that is no JSON object parses to an empty one, giving a change that sets nothing.
    auto read = readSettingsFields(
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object());
    auto* change = std::get_if<SettingsChange>(&read);
    if (!change) return std::nullopt;
    change->race = target->race;
    return std::move(*change);
}

void applySettings(RaceSettings& settings, const SettingsChange& change) {
    // Tests whether a value is present, not whether it is nonzero, so a reverse of 0 is applied.
    if (change.reverse) settings.reverse = *change.reverse;
    if (change.protestMinutes) settings.protestMinutes = *change.protestMinutes;
}

}  // namespace sokuho::board
