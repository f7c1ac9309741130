#pragma once
// The status reports, the race designation and the direct sends, over the status page's
// controls. This part is the status page's view for the report logic: it reads the run
// selector, the race code, the bib fields and the time field, and moves the focus as a report
// asks.

#include <QObject>
#include <array>
#include <string>

#include "app/send_url_fields.h"
#include "platform/services.h"
#include "reports/status_report.h"

class EditField;
class MaskEdit;
class PageControl;
class QWidget;
class RadioGroup;
class TCuteButton;
class TintEdit;

// What the reports part drives, handed over by the window. The report buttons and their bib
// fields stand in the order of sokuho::ReportKind.
struct ReportControls {
    std::array<TCuteButton*, 6> reportButtons;  // CtBstart, CtBdns, CtBdnf, CtBdnq, CtBcourse,
                                                // CuteButton20
    std::array<TintEdit*, 6> bibFields;         // intEdnext, intEdit1 .. intEdit4, intEdit8
    TintEdit* focusStop;                        // intEdit6, the hidden focus stop
    RadioGroup* run;                            // RGrun2
    EditField* raceCode;                        // Edit7
    TCuteButton* designateButton;               // CuteButton3
    MaskEdit* finishTime;                       // MEdtime
    PageControl* pages;                         // PageControl1
    QWidget* statusPage;                        // TabSheet2
    SendUrlFields urls;
};

class WindowReports final : public QObject, public sokuho::StatusReportView {
public:
    WindowReports(const ReportControls& controls, sokuho::Services& services);
    ~WindowReports() override;

    // sokuho::StatusReportView
    int runIndex() override;
    std::string raceCode() override;
    std::string reportUrlFieldText() override;
    void setReportUrlField(const std::string& url) override;
    bool statusPageActive() override;
    int bibValue(sokuho::ReportKind kind) override;
    std::string timeFieldText() override;
    void focusNoRunTarget() override;
    void focusBackToBib(sokuho::ReportKind kind) override;

private:
    // The six report buttons share one click handler; the button decides the report.
    void sendReport(sokuho::ReportKind kind);
    void designateRace();
    // Keys in the URL fields and the race code field; none is consumed: the field handles it
    // afterwards as usual.
    void sendDirectUrlOnEnter(int key);
    void resendReportUrl(int key);
    void designateRaceOnEnter(int key);

    TintEdit* bibField(sokuho::ReportKind kind) const;

    const ReportControls c_;
    sokuho::Services& services_;
};
