/*
 * Turns the operator's PUT requests into stored requests and commits them to the board. Each
 * handler checks the path and the whole body first, returning 4xx at the first fault, and only
 * then hands its requests to store(), the one place that writes. The success body is built before
 * the commit but sent only if the commit succeeds; a failed one becomes a 503.
 */
#include "board/http/race_admin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "board/board_json.h"
#include "board/board_log.h"
#include "board/race_entries.h"
#include "board/race_settings.h"
#include "board/race_title.h"
#include "board/run_phase.h"
#include "board/shown_text.h"
#include "platform/error.h"

namespace sokuho::board {

namespace {

const QByteArray kJson = "application/json; charset=utf-8";
constexpr std::size_t kFirstRowsShown = 5;

Answer badRequest(const QString& why) {
    return textAnswer(Status::BadRequest, "400 " + why.toUtf8());
}

}  // namespace

QString raceCodeFault(const QString& race) {
    if (race.isEmpty()) return QStringLiteral("no race code");
    if (race.size() > kMostShownCharacters)
        return QStringLiteral("race code over %1 characters").arg(kMostShownCharacters);
    // A code is refused rather than tidied: it must already equal its one-line form, so the race
    // is stored under exactly the code that was sent.
    if (oneLineText(race) != race) return QStringLiteral("race code with blanks or line breaks");
    return {};
}

Answer RaceAdmin::putStartList(const HttpRequest& request) {
    const QString race = request.params.value("race");
    if (const QString fault = raceCodeFault(race); !fault.isEmpty()) return badRequest(fault);
    auto read = readStartList(std::string_view(request.body.constData(), request.body.size()));
    if (const auto* fault = std::get_if<StartListError>(&read)) return badRequest(fault->message());
    const auto& racers = std::get<std::vector<Racer>>(read);
    auto stored = startListRequest(race, racers);
    // A list that was read without fault can still be refused when its stored form is made, so
    // both results are checked before the commit.
    if (const auto* fault = std::get_if<StartListError>(&stored))
        return badRequest(fault->message());
    // The first rows as taken, for the operator to see that the columns were the right ones.
    QJsonArray first;
    // A list of 3 racers shows 3 rows and one of 200 shows 5, while "racers" in the answer counts
    // them all.
    for (std::size_t i = 0; i < racers.size() && i < kFirstRowsShown; ++i) {
        const Racer& r = racers[i];
        first.append(QJsonObject{{"bib", r.bib},
                                 {"name", r.name},
                                 {"kana", r.kana},
                                 {"team", r.team},
                                 {"category", r.category}});
    }
    return store({std::get<StoredRequest>(std::move(stored))},
                 QJsonDocument(QJsonObject{{"racers", int(racers.size())}, {"first", first}})
                     .toJson(QJsonDocument::Compact));
}

Answer RaceAdmin::putRace(const HttpRequest& request) {
    const QString race = request.params.value("race");
    if (const QString fault = raceCodeFault(race); !fault.isEmpty()) return badRequest(fault);
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    const QJsonObject given = doc.object();
    static const QStringList kFields = {"title", "reverse", "protestMinutes"};
    if (!doc.isObject() || given.isEmpty())
        return badRequest(
            QStringLiteral(R"(expected {"title": "...", "reverse": 30, "protestMinutes": 15})"));
    // An unknown key refuses the whole request; otherwise a misspelt field would be dropped
    // silently while the others were taken.
    for (const QString& key : given.keys())
        if (!kFields.contains(key)) return badRequest(QStringLiteral("unknown field ") + key);
    // Read once, so that the title and the settings of one request carry the same time.
    const long long now = board_.nowMs();
    std::vector<StoredRequest> requests;
    QJsonObject kept;
    if (given.contains("title")) {
        if (!given.value("title").isString())
            return badRequest(QStringLiteral("the title must be a text"));
        auto title = readRaceTitle(given.value("title").toString());
        if (const auto* fault = std::get_if<TitleError>(&title)) return badRequest(fault->reason);
        requests.push_back(titleRequest(race, std::get<QString>(title), now));
        kept.insert("title", std::get<QString>(title));
    }
    auto settings = readSettingsFields(given);
    // Returning here also drops a title request already queued above, since nothing is committed
    // until every field has passed.
    if (const auto* fault = std::get_if<QString>(&settings)) return badRequest(*fault);
    SettingsChange& change = std::get<SettingsChange>(settings);
    // A body with only a title adds no settings request.
    if (change.reverse || change.protestMinutes) {
        change.race = race;
        requests.push_back(settingsRequest(change, now));
        if (change.reverse) kept.insert("reverse", *change.reverse);
        if (change.protestMinutes) kept.insert("protestMinutes", *change.protestMinutes);
    }
    return store(std::move(requests), QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

Answer RaceAdmin::putPhase(const HttpRequest& request) {
    const BoardState& state = board_.state();
    PhaseChange change;
    change.race = request.params.value("race");
    bool number = false;
    change.run = request.params.value("run").toInt(&number);
    const RaceRecord* race = state.standings().race(change.race);
    // The order matters: race is tested for null before its runs are searched.
    if (!number || !race || !race->find(change.run))
        return textAnswer(Status::NotFound, "404 no such race or run");
    const QJsonDocument doc = QJsonDocument::fromJson(request.body);
    const auto phase = phaseNamed(doc.object().value("phase").toString());
    if (!phase)
        return badRequest(QStringLiteral(
            R"(expected {"phase": "live" | "unofficial" | "protest" | "official"})"));
    change.phase = *phase;
    // Judged as the fold will judge the stored request: at the same moment, the clock's end
    // first.
    const long long now = board_.nowMs();
    const RunPhase* stored = state.phase(change.race, change.run);
    // A copy, because the change is tried out here and the board's own state must stay untouched
    // until the commit. A run with no stored phase starts from a default RunPhase.
    RunPhase current = stored ? *stored : RunPhase{};
    current.settle(now);
    if (const auto refused = current.refusal(change.phase))
        return textAnswer(Status::Conflict, "409 " + refused->toUtf8());
    // A request that would alter nothing is answered with the current phase and stores nothing.
    if (!current.changedBy(change.phase))
        return Answer{Status::Ok,
                      kJson,
                      QJsonDocument(phaseJson(&current)).toJson(QJsonDocument::Compact),
                      {}};
    // The protest end is worked out from the minutes set for the race at this moment and travels
    // inside the request; for other phases the field keeps its initial value.
    if (change.phase == Phase::Unofficial)
        change.protestEndsMs = protestEndsAt(now, state.settings(change.race).protestMinutes);
    // Applied to the local copy only, so that the answer shows the phase as it will be after the
    // commit.
    current.change(change.phase, now, change.protestEndsMs);
    return store({phaseRequest(change, now)},
                 QJsonDocument(phaseJson(&current)).toJson(QJsonDocument::Compact));
}

Answer RaceAdmin::store(std::vector<StoredRequest> requests, const QByteArray& answer) {
    std::vector<StoredRequest*> pointers;
    // The pointers lead into the requests vector, which must not grow or be moved from until
    // commit() returns. Passing them in one call keeps a title and settings sent together in one
    // transaction.
    for (StoredRequest& r : requests) pointers.push_back(&r);
    try {
        board_.commit(pointers);
    } catch (const Error& e) {
        qCWarning(boardLog, "%s", qUtf8Printable(e.text()));
        // The cause goes to the log only; the operator's client is told to try again after one
        // second.
        return textAnswer(Status::ServiceUnavailable, "503 not stored, send it again",
                          {{"Retry-After", "1"}});
    }
    return Answer{Status::Ok, kJson, answer, {}};
}

}  // namespace sokuho::board
