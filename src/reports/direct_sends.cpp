#include "reports/direct_sends.h"

#include <exception>
#include <string>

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
        services.dialogs.message(sendFailedMessage());
    }
}

void directSend(std::string_view directFieldText, Services& services) {
    services.navigator.navigate(directSendUrl(directFieldText, longTime(services.clock.now())));
}

void resend(std::string_view urlFieldText, Services& services) {
    services.navigator.navigate(std::string(urlFieldText));
}

}  // namespace sokuho
