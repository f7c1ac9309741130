#include "reports/report_urls.h"

#include <cstdio>
#include <stdexcept>

namespace sokuho {

namespace {

std::string join(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (auto p : pieces) size += p.size();
    std::string out;
    out.reserve(size);
    for (auto p : pieces) out += p;
    return out;
}

// A script's URL and its query, the pairs in the order added, each value as it is.
class Query {
public:
    Query(std::string_view targetUrl, std::string_view script) : url_(join({targetUrl, script})) {}

    Query& add(std::string_view key, std::string_view value) {
        url_ += first_ ? '?' : '&';
        first_ = false;
        url_.append(key).append(1, '=').append(value);
        return *this;
    }

    std::string url() const { return url_; }

private:
    std::string url_;
    bool first_ = true;
};

}  // namespace

std::string runText(int runIndex) {
    return std::to_string(static_cast<long long>(runIndex) + 1);
}

std::string bibText(int bib) {
    // "%.3d": at least three digits; a sign comes on top of them ("-005").
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.3d", bib);
    return buf;
}

std::string finishClockText(std::string_view stamp) {
    return join({stamp, ".0000"});
}

std::string statusValue(ReportKind kind, std::string_view runText) {
    switch (kind) {
        case ReportKind::NextStart:
            return std::string(wire::kNextStarter);
        case ReportKind::DidNotStart:
            return join({wire::kDidNotStart, runText});
        case ReportKind::DidNotFinish:
            return join({wire::kDidNotFinish, runText});
        case ReportKind::Disqualified:
            return join({wire::kDisqualified, runText});
        case ReportKind::OnCourse:
            return join({wire::kOnCourse, runText});
        case ReportKind::FinishTime:
            return std::string(runText == "1" ? wire::kFirstRunFinish : wire::kSecondRunFinish);
    }
    throw std::invalid_argument("unknown report kind");
}

std::string statusReportLine(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                             int bib, std::string_view runText) {
    if (kind == ReportKind::FinishTime)
        throw std::invalid_argument("the finish time has its own report URL");
    return Query(targetUrl, wire::kStatusScript)
        .add(wire::kRaceCodeKey, raceCode)
        .add(wire::kBibKey, bibText(bib))
        .add(wire::kStatusKey, statusValue(kind, runText))
        .add(wire::kRunKey, runText)
        .url();
}

std::string statusReportUrl(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                            int bib, std::string_view runText, std::string_view sendStamp) {
    return withSendStamp(statusReportLine(targetUrl, raceCode, kind, bib, runText), sendStamp);
}

std::string finishReportUrl(std::string_view targetUrl, std::string_view raceCode, int bib,
                            std::string_view runText, std::string_view compactTime,
                            std::string_view longTime, std::string_view finishStamp,
                            std::string_view sendStamp) {
    return withSendStamp(
        finishReportLine(targetUrl, raceCode, bib, runText, compactTime, longTime, finishStamp),
        sendStamp);
}

std::string finishReportLine(std::string_view targetUrl, std::string_view raceCode, int bib,
                             std::string_view runText, std::string_view compactTime,
                             std::string_view longTime, std::string_view finishStamp) {
    const std::string clock = finishClockText(finishStamp);
    Query report(targetUrl, wire::kStatusScript);
    report.add(wire::kRaceCodeKey, raceCode).add(wire::kBibKey, bibText(bib));
    // fl, timeod and altime are the uploader's alone: the board reads none of them.
    if (runText == "1")
        return report.add(wire::kFirstRunTimeKey, compactTime)
            .add(wire::kSecondRunTimeKey, "")
            .add(wire::kTotalTimeKey, compactTime)
            .add("fl", "F")
            .add("timeod", longTime)
            .add("altime", clock)
            .add(wire::kRunKey, "1")
            .add(wire::kStatusKey, wire::kFirstRunFinish)
            .url();
    return report.add(wire::kSecondRunTimeKey, compactTime)
        .add(wire::kTotalTimeKey, compactTime)
        .add("fl2", "F")
        .add("timeod", longTime)
        .add("altime2", clock)
        .add(wire::kRunKey, "2")
        .add(wire::kStatusKey, wire::kSecondRunFinish)
        .url();
}

std::string raceDesignationUrl(std::string_view targetUrl, std::string_view raceCode,
                               std::string_view runText) {
    return Query(targetUrl, wire::kDesignationScript)
        .add(wire::kRaceCodeKey, raceCode)
        .add(wire::kRunKey, runText)
        .url();
}

std::string directSendUrl(std::string_view fieldText, std::string_view stamp) {
    return join({fieldText, "&tdummy=", stamp});
}

}  // namespace sokuho
