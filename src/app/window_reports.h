#pragma once
// The status reports, the race designation and the direct sends, over the window's controls.
// This part is the status page's view for the report logic: it reads the run selector, the race
// code, the bib fields and the time field, and moves the focus as a report asks.

#include <QObject>
#include <string>

#include "platform/services.h"
#include "reports/status_report.h"

class TFwebmain;
class TintEdit;

class WindowReports final : public sokuho::StatusReportView {
public:
    WindowReports(TFwebmain& window, sokuho::Services& services);
    ~WindowReports() override;

    // The one click handler of the six report buttons; the sender decides the report.
    void CtBstartClick(QObject* sender);
    void CuteButton3Click();
    // None of the key handlers consumes the key: the field handles it afterwards as usual.
    void Edit5KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Edit6KeyDown(int& key, Qt::KeyboardModifiers shift);
    void Edit7KeyDown(int& key, Qt::KeyboardModifiers shift);

    // sokuho::StatusReportView
    int runIndex() override;
    std::string raceCode() override;
    std::string urlFieldText() override;
    void setUrlField(const std::string& url) override;
    bool statusPageActive() override;
    int bibValue(sokuho::ReportKind kind) override;
    std::string timeFieldText() override;
    void focusNoRunTarget() override;
    void focusBackToBib(sokuho::ReportKind kind) override;

private:
    TintEdit* bibField(sokuho::ReportKind kind) const;

    TFwebmain& window_;
    sokuho::Services& services_;
};
