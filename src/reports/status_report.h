#pragma once
// The manual reports of the status page as logic over a small view of the window: the window's
// click handler reads nothing itself, it hands its controls to sendStatusReport through the view.

#include <string>
#include <string_view>

#include "platform/send_failed_message.h"
#include "platform/services.h"
#include "reports/report_urls.h"

namespace sokuho {

// What the race designation and the status reports read and write on the status page.
// Texts are CP932 bytes.
class ReportPageView {
public:
    virtual ~ReportPageView() = default;
    virtual int runIndex() = 0;          // the run selector's item index, -1 while none
    virtual std::string raceCode() = 0;  // the race code field
    virtual std::string reportUrlFieldText() = 0;
    virtual void setReportUrlField(const std::string& url) = 0;
};

class StatusReportView : public ReportPageView {
public:
    virtual bool statusPageActive() = 0;
    // The integer of the report's bib field; throws sokuho::Error (naming the text) when the
    // text does not convert to a signed 32-bit integer.
    virtual int bibValue(ReportKind kind) = 0;
    // The finish time field's text as shown, blanks in the empty places (" :  .  " when empty).
    virtual std::string timeFieldText() = 0;
    // Where the operator goes when no run is selected: the next-start bib field.
    virtual void focusNoRunTarget() = 0;
    // Through the hidden focus stop to the report's own bib field, so that the button loses its
    // highlight and the next bib can be typed over the old one at once.
    virtual void focusBackToBib(ReportKind kind) = 0;
};

// The message when a report button is pressed while no run is selected.
QString noRunSelectedMessage();

// One report button. With no run selected on the status page only the message is shown and the
// focus moved. Otherwise the URL is built (the clock read for the stamps as each report reads
// it), the focus goes back to the bib field, the URL into the URL field, and it is sent unless
// the bib is 0. A failed send shows sendFailedMessage(), unless a close was asked meanwhile
// (tellSendFailed). A bib field that does not convert
// throws out of here before anything changed.
void sendStatusReport(ReportKind kind, StatusReportView& view, std::string_view targetUrl,
                      Services& services);

}  // namespace sokuho
