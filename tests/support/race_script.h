#pragma once
// A race written as short lines, turned into the report URLs the uploader sends, built with the
// uploader's own report URL builders (the manual reports) or in the timing application's log
// form. Shared by the standings tests and the end-to-end test, so both speak of the same race.
//
//   next R BIB            next starter in run R
//   start R BIB           on course
//   dns R BIB / dnf R BIB / dsq R BIB
//   fin R BIB TIME        the manual finish report; TIME as typed into the time field
//                         ("1:02.62"; "_" stands for a blank place, "_:__.__" is the empty field)
//   log2 BIB ST2 TTIME    a second-run finish line of the log with the given st2 and ttime
//   designate R RACE      the race designation
//   raw QUERY             pravelon.php with this query as it is
//   raw-script NAME QUERY another script name with this query

#include <QString>
#include <QStringList>
#include <string>

#include "messages/text_messages.h"
#include "platform/cp932_text.h"
#include "reports/report_urls.h"
#include "reports/time_texts.h"

namespace sokuho::test {

inline const std::string kRaceCode = "AL2026121501";

inline std::string reportUrl(const std::string& base, const QString& line) {
    const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const std::string stamp = "9:05:07";
    const auto runText = [&](int i) { return w.value(i).toStdString(); };
    const auto bib = [&](int i) { return w.value(i).toInt(); };
    const QString verb = w.value(0);
    if (verb == QLatin1String("next"))
        return statusReportUrl(base, kRaceCode, ReportKind::NextStart, bib(2), runText(1), stamp);
    if (verb == QLatin1String("start"))
        return statusReportUrl(base, kRaceCode, ReportKind::OnCourse, bib(2), runText(1), stamp);
    if (verb == QLatin1String("dns"))
        return statusReportUrl(base, kRaceCode, ReportKind::DidNotStart, bib(2), runText(1), stamp);
    if (verb == QLatin1String("dnf"))
        return statusReportUrl(base, kRaceCode, ReportKind::DidNotFinish, bib(2), runText(1),
                               stamp);
    if (verb == QLatin1String("dsq"))
        return statusReportUrl(base, kRaceCode, ReportKind::Disqualified, bib(2), runText(1),
                               stamp);
    if (verb == QLatin1String("fin")) {
        const std::string field =
            w.value(3).replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString();
        return finishReportUrl(base, kRaceCode, bib(2), runText(1), CompactTimeText(field),
                               ExpandTimeText(field), "9:05:06", stamp);
    }
    if (verb == QLatin1String("log2")) {
        return base + "pravelon.php?tcode=" + kRaceCode + "&zek=" + w.value(1).toStdString() +
               "&st2=" + w.value(2).replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString() +
               "&ttime=" + w.value(3).replace(QLatin1Char('_'), QLatin1Char(' ')).toStdString() +
               "&fl2=F&timeod=00:00:00.00&altime2=11:00:00.0000&run=2&status=FINISH2&send=" + stamp;
    }
    if (verb == QLatin1String("designate"))
        return withSendStamp(raceDesignationUrl(base, w.value(2).toStdString(), runText(1)), stamp);
    if (verb == QLatin1String("raw"))
        return base + "pravelon.php?" + text::fromUnicode(line.mid(4));
    if (verb == QLatin1String("raw-script"))
        return base + w.value(1).toStdString() + "?" +
               text::fromUnicode(w.mid(2).join(QLatin1Char(' ')));
    return base + "unknown-line";
}

// The multipart body the uploader posts for a message: the message file's one line of CP932
// and CR LF in the part "fl".
inline std::string messageBody(const std::string& boundary, const QString& message) {
    return "--" + boundary + "\r\n" +
           "Content-Disposition: form-data; name=\"fl\"; filename=\"upfaileMG.txt\"\r\n" +
           "Content-Type: FILE\r\n\r\n" + text::fromUnicode(message) + "\r\n" + "\r\n--" +
           boundary + "--\r\n";
}

}  // namespace sokuho::test
