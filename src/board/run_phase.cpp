/*
 * Keeps a run's phase and moves it in three ways: settle by the passing of time, change by the
 * operator, and rowChanged by a report. None of them calls another, so settle has to run first
 * with the current time; otherwise an expired clock still counts as unofficial, a protest would be
 * accepted, and a changed row would be marked without reopening the run. Operator changes are also
 * written to and read from stored requests, and markPhase carries the result into a view.
 */
#include "board/run_phase.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "board/operator_request.h"

namespace sokuho::board {

namespace {

// Read in both directions. The names also go into stored request bodies, so after renaming one,
// requests stored with the old name would no longer be read.
constexpr std::pair<Phase, const char*> kNames[] = {{Phase::Live, "live"},
                                                    {Phase::Unofficial, "unofficial"},
                                                    {Phase::Protest, "protest"},
                                                    {Phase::Official, "official"}};

constexpr long long kMinuteMs = 60'000;

QByteArray phaseTail(int run) {
    return "/runs/" + QByteArray::number(run) + "/phase";
}

}  // namespace

std::optional<Phase> phaseNamed(QStringView name) {
    for (const auto& [phase, text] : kNames)
        if (name == QLatin1String(text)) return phase;
    return std::nullopt;
}

QString phaseName(Phase phase) {
    for (const auto& [p, text] : kNames)
        if (p == phase) return QLatin1String(text);
    return {};
}

bool RunPhase::settle(long long atMs) {
    // The end itself counts as over: with an end of 900000, a call at 900000 settles and one at
    // 899999 does not.
    if (phase != Phase::Unofficial || !protestEndsMs || atMs < *protestEndsMs) return false;
    phase = Phase::Official;
    // Takes the end of the clock, not the time of the call, so a late check records the same
    // moment as a punctual one.
    officialMs = *protestEndsMs;
    protestEndsMs.reset();
    return true;
}

// Moves not listed here are open, such as from protest to official or from official back to live.
std::optional<QString> RunPhase::refusal(Phase to) const {
    if (phase == Phase::Live && (to == Phase::Protest || to == Phase::Official))
        return QStringLiteral("the results are not posted yet");
    if (phase == Phase::Official && to == Phase::Protest)
        return QStringLiteral("the run is official: post the results again first");
    return std::nullopt;
}

bool RunPhase::change(Phase to, long long atMs, long long protestEnds) {
    if (refusal(to) || !changedBy(to)) return false;
    // Only reached once the change is accepted, so a refused one leaves the reopening mark in
    // place.
    reopenedMs.reset();
    switch (to) {
        // Going back to live drops the correction marks along with all the times; the other phases
        // keep them, even when the results are posted again.
        case Phase::Live:
            *this = RunPhase{};
            break;
        case Phase::Unofficial:
            postedMs = atMs;
            protestEndsMs = protestEnds;
            officialMs.reset();
            break;
        case Phase::Protest:
            protestEndsMs.reset();  // the clock stops
            break;
        case Phase::Official:
            protestEndsMs.reset();
            officialMs = atMs;
            break;
    }
    phase = to;
    return true;
}

bool RunPhase::rowChanged(const QString& bib, long long atMs, int protestMinutes) {
    if (phase == Phase::Live) return false;
    // Marked in any phase after live, and a later change of the same bib overwrites the time.
    // While unofficial or under protest this is all that happens: a running clock is not
    // restarted.
    correctedMs[bib] = atMs;
    if (phase != Phase::Official) return false;
    phase = Phase::Unofficial;
    postedMs = atMs;
    protestEndsMs = protestEndsAt(atMs, protestMinutes);
    officialMs.reset();
    reopenedMs = atMs;
    return true;
}

// The factor is a long long, so the product is computed in that width: 15 minutes add 900000.
long long protestEndsAt(long long atMs, int minutes) {
    return atMs + minutes * kMinuteMs;
}

StoredRequest phaseRequest(const PhaseChange& change, long long atMs) {
    QJsonObject body{{"phase", phaseName(change.phase)}};
    if (change.phase == Phase::Unofficial) body.insert("protestEnds", change.protestEndsMs);
    return operatorRequest(kPhaseRequest, change.race, phaseTail(change.run),
                           QJsonDocument(body).toJson(QJsonDocument::Compact), atMs);
}

std::optional<PhaseChange> phaseChange(const StoredRequest& request) {
    if (request.script != kPhaseRequest) return std::nullopt;
    const auto target = raceTarget(request);
    if (!target || !target->tail.startsWith("/runs/") || !target->tail.endsWith("/phase"))
        return std::nullopt;
    PhaseChange change;
    change.race = target->race;
    bool ok = false;
    // Both "/runs/" and "/phase" are 6 bytes long, so "/runs/2/phase" with its 13 leaves one byte,
    // "2".
    change.run = target->tail.mid(6, target->tail.size() - 12).toInt(&ok);
    // Building the tail again and comparing it lets only the exact spelling through;
    // "/runs/02/phase" parses as 2 but is refused.
    if (!ok || phaseTail(change.run) != target->tail) return std::nullopt;
    // A body that is not a JSON object comes out as an empty object, whose missing phase name is
    // then refused below.
    const QJsonObject body =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
    const auto phase = phaseNamed(body.value("phase").toString());
    if (!phase) return std::nullopt;
    change.phase = *phase;
    if (change.phase == Phase::Unofficial) {
        const QJsonValue ends = body.value("protestEnds");
        if (!ends.isDouble()) return std::nullopt;
        change.protestEndsMs = ends.toInteger();
    }
    return change;
}

void markPhase(RunView& view, const RunPhase& phase) {
    view.phase = &phase;
    if (phase.correctedMs.empty()) return;
    // Generic because ranked and out rows are different types that share a bib and a correctedMs.
    // Bibs must match exactly as text here.
    const auto mark = [&](auto& rows) {
        for (auto& row : rows)
            if (const auto it = phase.correctedMs.find(row.bib); it != phase.correctedMs.end())
                row.correctedMs = it->second;
    };
    mark(view.ranked);
    mark(view.out);
}

}  // namespace sokuho::board
