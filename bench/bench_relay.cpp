// The relay from a venue board to a public board, both the real sokuho-board on 127.0.0.1:
//   lag: one report at a time sent to the venue board as the uploader sends it, timed from the
//        send to the public board's /live notice of the change (p50/p95), beside the venue's
//        own answer to the uploader; the reports are spaced past the public board's pacing of
//        notices, which would otherwise be measured instead;
//   catch-up: a venue store holding a backlog of reports (filled with no relay), started with
//        --relay-to a fresh public board, timed until /api/relay says nothing is left.
// Plain HTTP and TLS (a throwaway certificate authority the venue is told to trust). Figures,
// never a pass or a fail.
//
//     bench_relay [lag reports] [backlog]     (defaults 200 and 5000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWebSocket>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "board/http/notice_pacer.h"
#include "support/board_process.h"
#include "support/race_script.h"
#include "support/temp_tls_certificates.h"
#include "transport/http_navigator.h"

using namespace sokuho;
using sokuho::test::BoardProcess;

namespace {

QString reportLine(int i) {
    const int bib = i / 2 + 1;
    return i % 2 ? QStringLiteral("fin 1 %1 1:%2.%3").arg(bib).arg(10 + bib % 40).arg(bib % 90 + 10)
                 : QStringLiteral("start 1 %1").arg(bib);
}

struct Mode {
    const char* name;
    bool tls;
};

class RelayBench {
public:
    RelayBench() {
        if (test::TempTlsCertificates::available()) {
            ca_ = std::make_unique<test::TempTlsCertificates>();
            server_ = ca_->server(QStringLiteral("public"), QStringLiteral("IP:127.0.0.1"));
        }
    }
    bool canTls() const { return ca_ && ca_->ok() && !server_.certificateFile.isEmpty(); }

    // A public board and its uploader base URL for the venue's --relay-to.
    bool startPublic(BoardProcess& board, bool tls, QString& url) {
        QStringList extra{"--ingest-secret"};
        if (tls) {
            extra << "--tls-cert" << server_.certificateFile << "--tls-key" << server_.keyFile;
            QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
            trusting.setCaCertificates(QSslCertificate::fromPath(ca_->caFile()));
            board.setTls(trusting);
        }
        if (!board.start(extra)) return false;
        const QString shown = QString::fromStdString(board.uploaderUrl());
        const QString token = shown.section(QLatin1Char('/'), -2, -2);
        url = QStringLiteral("%1://127.0.0.1:%2/zefa/%3/")
                  .arg(tls ? "https" : "http")
                  .arg(board.port())
                  .arg(token);
        return !token.isEmpty();
    }
    QStringList relayArguments(const QString& url, bool tls) const {
        QStringList a{"--relay-to", url};
        if (tls) a << "--relay-trust" << ca_->caFile();
        return a;
    }

    void lag(const Mode& mode, int reports) {
        QTemporaryDir dir;
        BoardProcess publicBoard(dir.filePath("public"));
        BoardProcess venue(dir.filePath("venue"));
        QString url;
        if (!startPublic(publicBoard, mode.tls, url) ||
            !venue.start(relayArguments(url, mode.tls))) {
            std::printf("%s: the boards did not start\n", mode.name);
            return;
        }
        QWebSocket live;
        if (mode.tls) {
            QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
            trusting.setCaCertificates(QSslCertificate::fromPath(ca_->caFile()));
            live.setSslConfiguration(trusting);
        }
        int notices = 0;
        QObject::connect(&live, &QWebSocket::textMessageReceived, [&](const QString& text) {
            if (text.contains(QLatin1String("\"run\""))) ++notices;
        });
        live.open(QUrl(QStringLiteral("%1://127.0.0.1:%2/live")
                           .arg(mode.tls ? "wss" : "ws")
                           .arg(publicBoard.port())));
        bench::runUntil([&] { return live.state() == QAbstractSocket::ConnectedState; }, 10'000);
        HttpNavigator navigator(10'000);
        std::vector<double> lags, answers;
        for (int i = 0; i < reports; ++i) {
            const int before = notices;
            QElapsedTimer t;
            t.start();
            navigator.navigate(test::reportUrl(venue.base(), reportLine(i)));
            answers.push_back(double(t.nsecsElapsed()) / 1e6);
            if (!bench::runUntil([&] { return notices > before; }, 10'000, 0)) {
                std::printf("%s: report %d never reached the public board\n", mode.name, i);
                return;
            }
            lags.push_back(double(t.nsecsElapsed()) / 1e6);
            // Past the public board's pacing of notices, so that each is sent the moment its
            // change is applied.
            bench::runFor(board::NoticePacer::kIntervalMs + 10);
        }
        std::printf(
            "%-5s lag, %d reports one at a time: venue's answer p50 %.2f ms p95 %.2f ms; on the "
            "public board (its /live notice) p50 %.2f ms p95 %.2f ms\n",
            mode.name, reports, bench::percentile(answers, 50), bench::percentile(answers, 95),
            bench::percentile(lags, 50), bench::percentile(lags, 95));
    }

    // The venue's answers to the same reports with no relay, for comparison.
    void alone(int reports) {
        QTemporaryDir dir;
        BoardProcess venue(dir.filePath("venue"));
        if (!venue.start()) return;
        HttpNavigator navigator(10'000);
        std::vector<double> answers;
        for (int i = 0; i < reports; ++i) {
            QElapsedTimer t;
            t.start();
            navigator.navigate(test::reportUrl(venue.base(), reportLine(i)));
            answers.push_back(double(t.nsecsElapsed()) / 1e6);
            bench::runFor(board::NoticePacer::kIntervalMs + 10);
        }
        std::printf("no relay: venue's answer p50 %.2f ms p95 %.2f ms\n",
                    bench::percentile(answers, 50), bench::percentile(answers, 95));
    }

    // Fills a venue store with `backlog` reports, sent with no relay; its folder.
    bool fill(const QString& folder, int backlog) {
        BoardProcess venue(folder);
        if (!venue.start()) return false;
        HttpNavigator navigator(10'000);
        for (int i = 0; i < backlog; ++i)
            navigator.navigate(test::reportUrl(venue.base(), reportLine(i)));
        return venue.terminate() == 0;
    }

    void catchUp(const Mode& mode, const QString& filled, int backlog) {
        QTemporaryDir dir;
        const QString venueDir = dir.filePath("venue");
        QDir().mkpath(venueDir);
        for (const QString& f : QDir(filled).entryList(QDir::Files))
            QFile::copy(QDir(filled).filePath(f), QDir(venueDir).filePath(f));
        BoardProcess publicBoard(dir.filePath("public"));
        BoardProcess venue(venueDir);
        QString url;
        if (!startPublic(publicBoard, mode.tls, url)) return;
        QElapsedTimer t;
        t.start();
        if (!venue.start(relayArguments(url, mode.tls))) return;
        QJsonObject status;
        bench::runUntil(
            [&] {
                status = venue.json("/api/relay");
                return status.value("backlog").toInt(-1) == 0;
            },
            600'000, 20);
        const double seconds = double(t.nsecsElapsed()) / 1e9;
        std::printf(
            "%-5s catch-up of %d stored requests: %.2f s from the venue's start (%.0f "
            "requests/s), %d forwarded\n",
            mode.name, backlog, seconds, backlog / seconds, status.value("forwarded").toInt());
    }

private:
    std::unique_ptr<test::TempTlsCertificates> ca_;
    test::TempTlsCertificates::Server server_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int reports = argc > 1 ? std::atoi(argv[1]) : 200;
    const int backlog = argc > 2 ? std::atoi(argv[2]) : 5000;
    RelayBench bench;
    std::vector<Mode> modes{{"plain", false}};
    if (bench.canTls()) modes.push_back({"tls", true});
    bench.alone(reports);
    for (const Mode& m : modes) bench.lag(m, reports);
    QTemporaryDir filled;
    if (!bench.fill(filled.filePath("venue"), backlog)) {
        std::printf("the backlog could not be stored\n");
        return 1;
    }
    for (const Mode& m : modes) bench.catchUp(m, filled.filePath("venue"), backlog);
    return 0;
}
