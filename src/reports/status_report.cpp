#include "reports/status_report.h"

#include <exception>

#include "platform/user_formats.h"
#include "reports/time_texts.h"

namespace sokuho {

QString noRunSelectedMessage() {
    return QStringLiteral("送信対象ファイルを指定しないと動作しません。");
}

void sendStatusReport(ReportKind kind, StatusReportView& view, std::string_view targetUrl,
                      Services& services) {
    const int runIndex = view.runIndex();
    if (runIndex == -1 && view.statusPageActive()) {
        services.dialogs.message(noRunSelectedMessage());
        view.focusNoRunTarget();
        return;
    }
    const std::string run = runText(runIndex);
    const std::string raceCode = view.raceCode();

    // Everything that can fail (the bib conversion) happens before the focus or the URL field
    // changes, so an abandoned report leaves the page as it was.
    int bib = 0;
    std::string url;
    if (kind == ReportKind::FinishTime) {
        const std::string compact = CompactTimeText(view.timeFieldText());
        const std::string expanded = ExpandTimeText(view.timeFieldText());
        const std::string finishStamp = longTime(services.clock.now());
        bib = view.bibValue(kind);
        const std::string sendStamp = longTime(services.clock.now());
        url = finishReportUrl(targetUrl, raceCode, bib, run, compact, expanded, finishStamp,
                              sendStamp);
    } else {
        bib = view.bibValue(kind);
        url = statusReportUrl(targetUrl, raceCode, kind, bib, run, longTime(services.clock.now()));
    }

    view.focusBackToBib(kind);
    view.setReportUrlField(url);
    if (bibText(bib) == "000") return;  // shown for checking, never sent
    try {
        services.navigator.navigate(url);
    } catch (const std::exception&) {
        tellSendFailed(services);
    }
}

}  // namespace sokuho
