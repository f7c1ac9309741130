#pragma once
// The one generator of synthetic web logs, for the benchmarks, the fault run and anything else
// that needs a long race without writing it out by hand. Its lines are built by the uploader's
// own report builders (reports/report_urls.h), as the simulator's and the manual reports' are.

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "reports/report_urls.h"
#include "reports/time_texts.h"

namespace sokuho::test {

// Line `i` of a race's web log, as the timing application writes it (CP932, CR LF): per racer
// the next-starter line, the start and then a finish, or now and then a did-not-finish; the
// first half of the log is the first run, the second half the second run. The reports go to
// the base URL "http://<hostPort>/zefa/".
class WeblogLines {
public:
    WeblogLines(const QByteArray& hostPort, int totalLines, std::string raceCode = "AL2026121501")
        : base_("http://" + hostPort.toStdString() + "/zefa/"),
          raceCode_(std::move(raceCode)),
          racersPerRun_(std::max(1, totalLines / 6)) {}

    // Line `i` without its break.
    QByteArray report(int i) const {
        const int racer = i / 3;
        const std::string run = runText(racer / racersPerRun_ % 2);
        const int bib = racer % racersPerRun_ % 999 + 1;
        switch (i % 3) {
            case 0:
                return status(ReportKind::NextStart, bib, run);
            case 1:
                return status(ReportKind::OnCourse, bib, run);
            default:
                if (racer % 17 == 3) return status(ReportKind::DidNotFinish, bib, run);
                // The time field as the operator's timing shows it (m:ss.ff), and the clock of
                // the finish, a minute per racer from ten o'clock.
                char time[16], clock[16];
                std::snprintf(time, sizeof time, "1:%02d.%02d", 10 + racer % 50, racer % 90 + 10);
                std::snprintf(clock, sizeof clock, "%d:%02d:00", 10 + racer / 60 % 10, racer % 60);
                return QByteArray::fromStdString(finishReportLine(base_, raceCode_, bib, run,
                                                                  CompactTimeText(time),
                                                                  ExpandTimeText(time), clock));
        }
    }

    // Line `i` and its CR LF.
    QByteArray line(int i) const { return report(i) + "\r\n"; }

    // Whether line `i` is a next-starter line (the follower pauses 1000 ms before sending it).
    static bool isNextStarter(int i) { return i % 3 == 0; }

private:
    QByteArray status(ReportKind kind, int bib, const std::string& run) const {
        return QByteArray::fromStdString(statusReportLine(base_, raceCode_, kind, bib, run));
    }

    std::string base_, raceCode_;
    int racersPerRun_;
};

}  // namespace sokuho::test
