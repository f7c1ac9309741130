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
            return "NEXTSTN";
        case ReportKind::DidNotStart:
            return join({"DNSTT-", runText});
        case ReportKind::DidNotFinish:
            return join({"DNFIN-", runText});
        case ReportKind::Disqualified:
            return join({"DNQRF-", runText});
        case ReportKind::OnCourse:
            return join({"START-", runText});
        case ReportKind::FinishTime:
            return runText == "1" ? "FINISH1" : "FINISH2";
    }
    throw std::invalid_argument("unknown report kind");
}

std::string statusReportUrl(std::string_view targetUrl, std::string_view raceCode, ReportKind kind,
                            int bib, std::string_view runText, std::string_view sendStamp) {
    if (kind == ReportKind::FinishTime)
        throw std::invalid_argument("the finish time has its own report URL");
    return join({targetUrl, "pravelon.php?tcode=", raceCode, "&zek=", bibText(bib),
                 "&status=", statusValue(kind, runText), "&run=", runText, "&send=", sendStamp});
}

std::string finishReportUrl(std::string_view targetUrl, std::string_view raceCode, int bib,
                            std::string_view runText, std::string_view compactTime,
                            std::string_view longTime, std::string_view finishStamp,
                            std::string_view sendStamp) {
    const std::string clock = finishClockText(finishStamp);
    const std::string head =
        join({targetUrl, "pravelon.php?tcode=", raceCode, "&zek=", bibText(bib)});
    if (runText == "1")
        return join({head, "&st1=", compactTime, "&st2=&ttime=", compactTime,
                     "&fl=F&timeod=", longTime, "&altime=", clock, "&run=1", "&status=FINISH1",
                     "&send=", sendStamp});
    return join({head, "&st2=", compactTime, "&ttime=", compactTime, "&fl2=F&timeod=", longTime,
                 "&altime2=", clock, "&run=2", "&status=FINISH2", "&send=", sendStamp});
}

std::string raceDesignationUrl(std::string_view targetUrl, std::string_view raceCode,
                               std::string_view runText) {
    return join({targetUrl, "settaikai.php?tcode=", raceCode, "&run=", runText});
}

std::string withSendStamp(std::string_view url, std::string_view stamp) {
    return join({url, "&send=", stamp});
}

std::string directSendUrl(std::string_view fieldText, std::string_view stamp) {
    return join({fieldText, "&tdummy=", stamp});
}

}  // namespace sokuho
