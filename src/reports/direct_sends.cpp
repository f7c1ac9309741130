#include "reports/direct_sends.h"

#include <exception>
#include <string>

#include "platform/send_failed_message.h"
#include "platform/user_formats.h"
#include "reports/report_urls.h"

namespace sokuho {

void designateRace(ReportPageView& view, std::string_view targetUrl, Services& services) {
    view.setReportUrlField(
        raceDesignationUrl(targetUrl, view.raceCode(), runText(view.runIndex())));
    const std::string stamp = longTime(services.clock.now());
    view.setReportUrlField(withSendStamp(view.reportUrlFieldText(), stamp));
    try {
        services.navigator.navigate(view.reportUrlFieldText());
    } catch (const std::exception&) {
        tellSendFailed(services);
    }
}

namespace {

// The two keyboard sends leave their failure to the general error display; a close asked
// while the request was under way ends them quietly instead, as it ends every other send.
void sendForTheErrorDisplay(const std::string& url, Services& services) {
    try {
        services.navigator.navigate(url);
    } catch (const std::exception&) {
        if (!mayTellOfFailedSend(services)) return;
        throw;
    }
}

}  // namespace

void directSend(std::string_view directFieldText, Services& services) {
    sendForTheErrorDisplay(directSendUrl(directFieldText, longTime(services.clock.now())),
                           services);
}

void resend(std::string_view urlFieldText, Services& services) {
    sendForTheErrorDisplay(std::string(urlFieldText), services);
}

}  // namespace sokuho
