// Durable ingest through the board's real HTTP path: the sokuho-board program on 127.0.0.1 with
// a fresh data folder, sent report URLs as the uploader sends them. Each answer 200 means the
// report was committed (SQLite, write-ahead log, full sync) before it was answered.
//
// Two runs: one report at a time, as one uploader sends (latency), and several in flight at
// once, as when uploaders of several races share a board (throughput). Prints reports per
// second and the latency percentiles of each; a figure, never a pass or a fail.
//
// With a start list (third argument, racers; 0 for none) the race's list is imported first from
// the shell, as a venue without a browser does, and the import's time is printed; the reports
// then arrive at a board that holds it.
//
//     bench_board_ingest [reports] [in-flight] [racers]     (defaults 2000, 6 and 0)

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/bench_support.h"
#include "reports/report_urls.h"
#include "support/board_process.h"
#include "support/weblog_lines.h"
#include "transport/url_encoding.h"

namespace {

// The i-th report of a long race (next starter, on course, finish or now and then a
// did-not-finish, in turn; bibs 1 to 999 of the first run, then the second run) as the uploader
// sends it: the web log's line with the send stamp.
QUrl reportUrl(const sokuho::test::WeblogLines& race, int i) {
    const std::string url = sokuho::withSendStamp(race.report(i).toStdString(), "9:05:07");
    const sokuho::HttpUrl http = sokuho::splitHttpUrl(url);
    return QUrl::fromEncoded(
        QByteArray::fromStdString(http.authority() + sokuho::encodeRequestTarget(http.target)));
}

struct Outcome {
    int answered = 0;
    int failed = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Sends `count` reports keeping `inFlight` requests open; ends when all are answered, or after
// ten minutes with what is still open given up.
Outcome run(QNetworkAccessManager& network, const sokuho::test::WeblogLines& race, int first,
            int count, int inFlight) {
    Outcome outcome;
    QElapsedTimer wall;
    wall.start();
    int issued = 0;
    std::function<void()> issue = [&] {
        if (issued >= count) return;
        const int i = first + issued++;
        QElapsedTimer* clock = new QElapsedTimer;
        clock->start();
        QNetworkReply* reply = network.get(QNetworkRequest(reportUrl(race, i)));
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, clock] {
            outcome.latenciesMs.push_back(clock->nsecsElapsed() / 1e6);
            delete clock;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            (status == 200 ? outcome.answered : outcome.failed)++;
            reply->deleteLater();
            if (outcome.answered + outcome.failed == count)
                outcome.seconds = wall.nsecsElapsed() / 1e9;
            issue();
        });
    };
    for (int k = 0; k < inFlight; ++k) issue();
    if (!sokuho::bench::runUntil([&] { return outcome.answered + outcome.failed == count; },
                                 600'000)) {
        issued = count;
        for (QNetworkReply* reply : network.findChildren<QNetworkReply*>()) {
            reply->disconnect();  // its handler would outlive this run
            reply->abort();
            reply->deleteLater();
        }
        outcome.seconds = wall.nsecsElapsed() / 1e9;
    }
    return outcome;
}

// User + system CPU seconds the process has used so far (Linux).
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) /
           double(sysconf(_SC_CLK_TCK));
}

void print(const char* what, const Outcome& o) {
    std::printf(
        "%-28s %6d answered 200, %d failed, %7.0f reports/s, latency p50 %.2f ms, p99 %.2f ms, max "
        "%.2f ms\n",
        what, o.answered, o.failed, o.answered / o.seconds,
        sokuho::bench::percentile(o.latenciesMs, 50), sokuho::bench::percentile(o.latenciesMs, 99),
        sokuho::bench::percentile(o.latenciesMs, 100));
}

// A start list of `racers` as a timing application exports it (CP932 bytes are ASCII here).
QByteArray startList(int racers) {
    QByteArray csv = "bib,name,kana,team,category,birth\r\n";
    for (int i = 1; i <= racers; ++i) {
        csv += QByteArray::number(i) + ",Racer " + QByteArray::number(i) + ",RACER " +
               QByteArray::number(i) + ",Club " + QByteArray::number(i % 40) + ",Class " +
               QByteArray::number(i % 8) + ",2010\r\n";
    }
    return csv;
}

// Imports the list with sokuho-board --import-start-list; the milliseconds it took, or -1.
double importList(const QString& dataDir, int racers) {
    const QString file = dataDir + QStringLiteral("/list.csv");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return -1;
    const QByteArray bytes = startList(racers);
    out.write(bytes);
    out.close();
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral(SOKUHO_BOARD_EXE),
            {"--data", dataDir, "--race", "AL2026121501", "--import-start-list", file});
    p.waitForFinished(60'000);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("start list of %d racers (%lld bytes) imported from the shell in %.1f ms: %s",
                racers, static_cast<long long>(bytes.size()), ms,
                p.readAllStandardOutput().constData());
    return p.exitCode() == 0 ? ms : -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    const int inFlight = argc > 2 ? std::max(1, std::atoi(argv[2])) : 6;
    const int racers = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;

    QTemporaryDir data;
    if (racers > 0 && importList(data.path(), racers) < 0) {
        std::fprintf(stderr, "the start list was not imported\n");
        return 1;
    }
    sokuho::test::BoardProcess board(data.path());
    if (!board.start()) {
        std::fprintf(stderr, "the board did not start: %s\n", qPrintable(board.failure));
        return 1;
    }
    const sokuho::test::WeblogLines race("127.0.0.1:" + QByteArray::number(board.port()), 6 * 999);

    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    run(network, race, 0, 50, 1);  // warm-up: connections open, the database made
    const double cpu0 = cpuSeconds(board.process().processId());
    const Outcome one = run(network, race, 50, count / 4, 1);
    const double cpu1 = cpuSeconds(board.process().processId());
    const Outcome many = run(network, race, 50 + count / 4, count, inFlight);
    const double cpu2 = cpuSeconds(board.process().processId());
    std::printf("durable ingest to sokuho-board on 127.0.0.1 (%s)\n", qPrintable(data.path()));
    print("one at a time", one);
    print(qPrintable(QStringLiteral("%1 in flight").arg(inFlight)), many);
    std::printf("board CPU per report: %.3f ms one at a time, %.3f ms with %d in flight\n",
                (cpu1 - cpu0) * 1000 / std::max(1, one.answered),
                (cpu2 - cpu1) * 1000 / std::max(1, many.answered), inFlight);

    board.stop();
    return one.failed + many.failed == 0 ? 0 : 1;
}
