// How long a line waits to be reported: from the moment it becomes sendable (the next line is
// appended to the web log) to the moment a report server of our own on 127.0.0.1 receives it.
// The real main window (offscreen unless QT_QPA_PLATFORM says otherwise) follows the log on
// the production clock, waiter and navigator, so the follower's timer (500 ms) and its pauses
// are the real ones; a next-starter line also waits its 1000 ms before it is sent.
//
// Each line is appended while the follower is idle, at a random point of its timer's period,
// as the timing application writes without regard to it.
//
// Side by side, in the same run and against the same server: the script a race official would
// write instead, `tail -F` piped into `curl` (bash), which sends each line the moment it is
// complete, without the hold-back of the last line, pacing, memory or confirmation. For it a
// line is sendable when its own line break is written; for Sokuho when its successor is.
//
//     bench_latency [lines]      (default 50)

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "bench/bench_window_rig.h"

using namespace sokuho;
using sokuho::bench::percentile;
using sokuho::bench::WindowRig;
using sokuho::test::WeblogLines;

namespace {

// The moment the server's latest request arrived, taken by a timer of its own: the server
// receives a request while the follower's tick still runs (in its waits), and the loop that
// appends lines gets control back only after that tick.
class RequestWatch {
public:
    explicit RequestWatch(const test::LoopbackHttpServer& server) : server_(server) {
        clock_.start();
        seen = server_.requests().size();
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (server_.requests().size() > seen) {
                seen = server_.requests().size();
                receivedAt = clock_.nsecsElapsed();
            }
        });
        timer_.start();
    }
    qint64 now() const { return clock_.nsecsElapsed(); }
    void stop() { timer_.stop(); }

    qsizetype seen = 0;
    qint64 receivedAt = 0;

private:
    const test::LoopbackHttpServer& server_;
    QElapsedTimer clock_;
    QTimer timer_;
};

struct Figures {
    std::vector<double> all, nextStarter, other;
    void add(int line, double ms) {
        all.push_back(ms);
        (WeblogLines::isNextStarter(line) ? nextStarter : other).push_back(ms);
    }
    void print(const char* who) const {
        std::printf("%s over %zu lines: median %.0f ms, p95 %.0f ms, max %.0f ms\n", who,
                    all.size(), percentile(all, 50), percentile(all, 95), percentile(all, 100));
        std::printf("  next-starter lines: %zu, median %.0f ms\n", nextStarter.size(),
                    percentile(nextStarter, 50));
        std::printf("  other lines: %zu, median %.0f ms, p95 %.0f ms, max %.0f ms\n", other.size(),
                    percentile(other, 50), percentile(other, 95), percentile(other, 100));
    }
};

// The peer: a shell loop that sends every line tail emits. Lines are appended one by one at
// random moments, as for Sokuho; each must reach the server once.
bool runPeer(test::LoopbackHttpServer& server, const WeblogLines& shape, int count,
             Figures& figures) {
    QTemporaryDir dir;
    const QString log = dir.path() + QStringLiteral("/race.txt");
    QFile(log).open(QIODevice::WriteOnly);
    QProcess peer;
    // The CR of CR LF is dropped and blanks escaped, as curl takes no raw blank in a URL.
    peer.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("tail -n 0 -F \"$1\" 2>/dev/null | while IFS= read -r line; do "
                               "line=${line%$'\\r'}; curl -s -o /dev/null \"${line// /%20}\"; "
                               "done"),
                QStringLiteral("peer"), log});
    if (!peer.waitForStarted()) return false;
    bench::runFor(500);  // tail is reading from the end

    RequestWatch watch(server);
    QRandomGenerator random(20261215);
    bool ok = true;
    for (int k = 0; k < count && ok; ++k) {
        bench::runFor(static_cast<int>(random.bounded(500)));
        const qsizetype received = watch.seen;
        QFile f(log);
        if (!f.open(QIODevice::Append)) return false;
        f.write(shape.line(k));
        f.close();
        const qint64 appended = watch.now();
        if (!bench::runUntil([&] { return watch.seen > received; }, 30'000, 1)) {
            std::fprintf(stderr, "peer: line %d was not received\n", k);
            ok = false;
            break;
        }
        figures.add(k, static_cast<double>(watch.receivedAt - appended) / 1e6);
    }
    peer.kill();
    peer.waitForFinished(5000);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);

    test::LoopbackHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }

    WindowRig rig;
    const WeblogLines shape("127.0.0.1:" + QByteArray::number(server.port()), 600);
    const QString path = rig.writeLog(shape.line(0));
    if (!rig.start() || !rig.follow(path)) {
        std::fprintf(stderr, "the window did not start following the log\n");
        return 1;
    }

    RequestWatch watch(server);
    QRandomGenerator random(20261215);
    Figures sokuhoFigures;

    for (int k = 0; k < count; ++k) {
        // The follower is idle between two ticks: its timer runs and the tick that sent the
        // previous line has ended.
        if (!bench::runUntil([&] { return rig.window->followTimer()->isActive(); }, 30'000, 1)) {
            std::fprintf(stderr, "the follower did not come back to idle\n");
            return 1;
        }
        bench::runFor(static_cast<int>(random.bounded(500)));

        const qsizetype received = watch.seen;
        if (!rig.appendLog(shape.line(k + 1))) {
            std::fprintf(stderr, "the web log could not be appended to\n");
            return 1;
        }
        const qint64 appended = watch.now();
        if (!bench::runUntil([&] { return watch.seen > received; }, 30'000, 1)) {
            std::fprintf(stderr, "line %d was not received\n", k);
            return 1;
        }
        if (watch.seen != received + 1) {
            std::fprintf(stderr, "more than one request for line %d\n", k);
            return 1;
        }
        const double ms = static_cast<double>(watch.receivedAt - appended) / 1e6;
        const QByteArray target = server.requests().last().target;
        if (!target.contains("zek=") || rig.window->nextLine() < k) {
            std::fprintf(stderr, "unexpected request: %s\n", target.constData());
            return 1;
        }
        sokuhoFigures.add(k, ms);
    }
    // The last line is let through so that the follower ends idle.
    bench::runUntil([&] { return rig.window->nextLine() == count; }, 30'000, 1);

    watch.stop();
    sokuhoFigures.print("sokuho latency");

    Figures peerFigures;
    if (!runPeer(server, shape, count, peerFigures)) {
        std::fprintf(stderr, "the tail -F | curl loop did not run\n");
        return 1;
    }
    peerFigures.print("tail -F | curl latency");
    std::printf(
        "sokuho median / peer median, lines without the next-starter pause: %.2f\n",
        percentile(sokuhoFigures.other, 50) / std::max(0.001, percentile(peerFigures.other, 50)));
    std::printf("peak RSS: %.1f MB\n", bench::peakRssMb());
    if (rig.dialogs.unexpected != 0) return 1;
    return 0;
}
