/*
 * Plays the status page for tests: a test sets the public fields, lets code work through
 * StatusReportView, then checks urlField, focusMoves and timeFieldReads. Reads come straight from
 * those fields, except that a bib goes through integer parsing and can throw. Both focus calls
 * append to the one focusMoves list, so their order is kept.
 */
#pragma once
// A status page without a window: the controls as plain values, every focus move recorded.

#include <QStringList>
#include <functional>
#include <map>
#include <string>

#include "platform/error.h"
#include "reports/status_report.h"

namespace sokuho::test {

class FakeStatusPage final : public StatusReportView {
public:
    int run = 0;
    bool onStatusPage = true;
    std::string race = "AL2026121501";
    std::map<ReportKind, QString> bibFields;  // the integer edits' texts; missing reads "0"
    std::string timeField = " :  .  ";
    std::string urlField = "previous URL";
    QStringList focusMoves;
    int timeFieldReads = 0;
    std::function<void()> onBibRead;  // e.g. let the clock run on between two readings

    int runIndex() override { return run; }
    bool statusPageActive() override { return onStatusPage; }
    std::string raceCode() override { return race; }
    std::string reportUrlFieldText() override { return urlField; }
    void setReportUrlField(const std::string& url) override { urlField = url; }
    std::string timeFieldText() override {
        ++timeFieldReads;
        return timeField;
    }
    // The hook runs before the lookup, so it may still change the text this call reads. A kind
    // missing from bibFields gives 0, " 12 " gives 12, and "12a" or an entry left empty throws
    // Error.
    int bibValue(ReportKind kind) override {
        if (onBibRead) onBibRead();
        const auto it = bibFields.find(kind);
        const QString text = it == bibFields.end() ? QStringLiteral("0") : it->second;
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok) throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return value;
    }
    void focusNoRunTarget() override { focusMoves << QStringLiteral("intEdnext"); }
    // One call adds two entries: DidNotStart gives intEdit6, then intEdit1.
    void focusBackToBib(ReportKind kind) override {
        focusMoves << QStringLiteral("intEdit6") << bibFieldName(kind);
    }

    static QString bibFieldName(ReportKind kind) {
        switch (kind) {
            case ReportKind::NextStart:
                return QStringLiteral("intEdnext");
            case ReportKind::DidNotStart:
                return QStringLiteral("intEdit1");
            case ReportKind::DidNotFinish:
                return QStringLiteral("intEdit2");
            case ReportKind::Disqualified:
                return QStringLiteral("intEdit3");
            case ReportKind::OnCourse:
                return QStringLiteral("intEdit4");
            case ReportKind::FinishTime:
                return QStringLiteral("intEdit8");
        }
        // Only a value that matches no case gets here; the result is a null QString.
        return {};
    }
};

}  // namespace sokuho::test
