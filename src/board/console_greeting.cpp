/*
 * Builds the console's Japanese texts and returns them, printing nothing itself. At start-up,
 * phonePageAddresses() keeps the addresses a phone can open and gives each to pageAddress();
 * greetingLines() then picks its wording by whether any page is left. A report goes from
 * reportTakenLine() to reportText() and, for bibs and next starters, on to bibText(), with its
 * texts passed through shown() on the way. The functions share no state.
 */
#include "board/console_greeting.h"

#include <QSet>

#include "board/run_times.h"
#include "board/shown_text.h"

namespace sokuho::board {

namespace {

// Four decimal parts of at most three digits, each 0 to 255.
bool isIPv4(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // toUInt() alone would take a sign or a leading blank, so the first character must be a
        // digit: "+1" is refused, as are "256" and "0001".
        if (!ok || part.isEmpty() || part.size() > 3 || value > 255 || !part[0].isDigit())
            return false;
    }
    return true;
}

// What came from the network, fit for one console line.
QString shown(const QString& text) {
    constexpr qsizetype kMost = 60;
    QString line = oneLineText(text);
    // Cut after oneLineText(), so the limit counts what is shown: 60 characters stay whole, 61
    // become the first 60 and the mark.
    if (line.size() > kMost) line = line.left(kMost) + QStringLiteral("…");
    return line;
}

QString runText(int run) {
    return QStringLiteral("%1本目").arg(run);
}

QString bibText(const Report& report) {
    const QString race = shown(report.race) + QLatin1Char(' ') + runText(report.run);
    const QString bib = QStringLiteral("ゼッケン ") + shown(report.bib);
    // A next starter returns before the switch, so its status plays no part in the text.
    if (report.kind == Report::Kind::NextStarter) return race + QStringLiteral(" 次の走者 ") + bib;
    switch (report.status) {
        case BibStatus::Started:
            return race + QLatin1Char(' ') + bib + QStringLiteral(" スタート");
        case BibStatus::Finished:
            return race + QLatin1Char(' ') + bib + QStringLiteral(" ゴール ") +
                   shown(QString::fromStdString(runTime(report.times, report.run).text));
        case BibStatus::DidNotStart:
            return race + QLatin1Char(' ') + bib + QStringLiteral(" 不出走");
        case BibStatus::DidNotFinish:
            return race + QLatin1Char(' ') + bib + QStringLiteral(" 途中棄権");
        case BibStatus::Disqualified:
            return race + QLatin1Char(' ') + bib + QStringLiteral(" 失格");
    }
    return race + QLatin1Char(' ') + bib;
}

QString reportText(const Report& report) {
    switch (report.kind) {
        case Report::Kind::NextStarter:
        case Report::Kind::Bib:
            return bibText(report);
        case Report::Kind::Designation:
            // The two-argument arg() fills both places in one pass, so a race name holding "%2" is
            // shown as it is, not replaced by the run.
            return QStringLiteral("種目指定 %1 %2").arg(shown(report.race), runText(report.run));
        case Report::Kind::Message:
            return QStringLiteral("メッセージ「%1」").arg(shown(report.message));
        case Report::Kind::NotUnderstood:
            break;
    }
    return QStringLiteral("読めない報告（%1）。受け取って保存しました")
        .arg(shown(QString::fromStdString(report.reason)));
}

}  // namespace

QString pageAddress(const QString& host, quint16 port, bool tls) {
    // The port is left out only when it fits the scheme: 80 without TLS vanishes, 443 without TLS
    // stays as ":443". `host` goes in as given, so an IPv6 literal must bring its brackets.
    const quint16 schemePort = tls ? 443 : 80;
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           (port == schemePort ? QString() : QLatin1Char(':') + QString::number(port)) +
           QLatin1Char('/');
}

QStringList phonePageAddresses(const QStringList& addresses, quint16 port, bool tls) {
    QStringList pages;
    QSet<QString> seen;
    for (const QString& address : addresses) {
        // `seen` compares texts, so an address listed twice gives one page, at its first place.
        if (!isIPv4(address) || address.startsWith(QLatin1String("127.")) ||
            address == QLatin1String("0.0.0.0") || seen.contains(address))
            continue;
        seen.insert(address);
        pages << pageAddress(address, port, tls);
    }
    return pages;
}

QStringList greetingLines(const GreetingFacts& facts) {
    QStringList lines{QStringLiteral("速報ボードを起動しました。")};
    // Phone pages win over servesThisPcOnly; the last branch is for a board open to the network
    // that has no page to offer.
    if (!facts.phonePages.isEmpty()) {
        lines << QStringLiteral(
            "会場のスマートフォンやパソコンで、次のアドレスを開くと速報が見られます:");
        for (const QString& page : facts.phonePages) lines << QStringLiteral("    ") + page;
    } else if (facts.servesThisPcOnly) {
        lines << QStringLiteral("速報はこの PC でだけ見られます: ") + facts.pageOnThisPc;
    } else {
        lines << QStringLiteral(
                     "この PC はネットワークにつながっていません。つなぐと会場からも"
                     "見られます（この PC では ") +
                     facts.pageOnThisPc + QStringLiteral("）。");
    }
    lines << QStringLiteral("運営用ページ（この PC で開きます）: ") + facts.operatorPage
          << QStringLiteral("アップローダーの送信先: ") + facts.uploaderBaseUrl
          << QStringLiteral("報告の保存先: ") + facts.dataFolder
          << QStringLiteral("終了するには、このウィンドウを閉じるか Ctrl+C を押してください。")
          << QString() << QStringLiteral("受け取った報告:");
    return lines;
}

QString reportTakenLine(QTime receivedAt, const Report& report) {
    return receivedAt.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + reportText(report);
}

QStringList portTakenLines(const QString& host, quint16 port, const QByteArray& prefix) {
    // Proposes 8080, or 8081 when 8080 is the one taken, without testing that it is free.
    const quint16 other = port == 8080 ? 8081 : 8080;
    // pageAddress() ends in a slash, so mid(1) drops the prefix's leading one: "/zefa/" follows
    // the port as "/zefa/", not "//zefa/".
    return {
        QStringLiteral("ポート %1 はほかのプログラムが使っているため、速報ボードを起動できません。")
            .arg(port),
        QStringLiteral("別のポートで起動するには --listen %1:%2 のように指定し、"
                       "アップローダーの送信先を %3 にしてください。")
            .arg(host)
            .arg(other)
            .arg(pageAddress(QStringLiteral("127.0.0.1"), other) +
                 QString::fromLatin1(prefix.mid(1)))};
}

QStringList secondBoardLines(const QString& dataFolder, qint64 holder) {
    // With no known holder `who` is empty and the sentence closes up around it.
    const QString who = holder > 0 ? QStringLiteral("（プロセス %1）").arg(holder) : QString();
    return {QStringLiteral("別の速報ボード%1が同じ保存先 %2 を使っています。").arg(who, dataFolder),
            QStringLiteral("そちらのウィンドウを使うか、閉じてから起動し直してください。")};
}

QStringList dataFolderUnwritableLines(const QString& dataFolder) {
    return {QStringLiteral("報告の保存先 %1 に書き込めないため、速報ボードを起動できません。")
                .arg(dataFolder),
            QStringLiteral("書き込めるフォルダーを --data で指定してください。")};
}

}  // namespace sokuho::board
