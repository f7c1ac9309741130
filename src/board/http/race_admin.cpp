#include "board/http/race_admin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "board/board_log.h"
#include "board/race_entries.h"
#include "board/race_title.h"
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
    if (const auto* fault = std::get_if<StartListError>(&stored))
        return badRequest(fault->message());
    // The first rows as taken, for the operator to see that the columns were the right ones.
    QJsonArray first;
    for (std::size_t i = 0; i < racers.size() && i < kFirstRowsShown; ++i) {
        const Racer& r = racers[i];
        first.append(QJsonObject{{"bib", r.bib},
                                 {"name", r.name},
                                 {"kana", r.kana},
                                 {"team", r.team},
                                 {"category", r.category}});
    }
    return store(std::get<StoredRequest>(std::move(stored)),
                 QJsonDocument(QJsonObject{{"racers", int(racers.size())}, {"first", first}})
                     .toJson(QJsonDocument::Compact));
}

Answer RaceAdmin::putTitle(const HttpRequest& request) {
    const QString race = request.params.value("race");
    if (const QString fault = raceCodeFault(race); !fault.isEmpty()) return badRequest(fault);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    const QJsonValue given = doc.isObject() ? doc.object().value("title") : QJsonValue();
    if (!given.isString()) return badRequest(QStringLiteral(R"(expected {"title": "..."})"));
    auto title = readRaceTitle(given.toString());
    if (const auto* fault = std::get_if<TitleError>(&title)) return badRequest(fault->reason);
    const QString& kept = std::get<QString>(title);
    return store(titleRequest(race, kept),
                 QJsonDocument(QJsonObject{{"title", kept}}).toJson(QJsonDocument::Compact));
}

Answer RaceAdmin::store(StoredRequest request, const QByteArray& answer) {
    try {
        board_.commit({&request});
    } catch (const Error& e) {
        qCWarning(boardLog, "%s", qUtf8Printable(e.text()));
        return textAnswer(Status::ServiceUnavailable, "503 not stored, send it again",
                          {{"Retry-After", "1"}});
    }
    return Answer{Status::Ok, kJson, answer, {}};
}

}  // namespace sokuho::board
