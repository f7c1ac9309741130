// CPU the program spends while it follows a large web log that has nothing new: the real main
// window (offscreen unless QT_QPA_PLATFORM says otherwise) on the production clock, waiter and
// navigator, following a log of about 10 MB whose lines have all been sent.
//
// The follower first catches up through the window as it would in a race (every line sent),
// with pauses of zero and a navigator that answers at once; then the production waiter and
// navigator (towards a report server of our own on 127.0.0.1) take over and the process's CPU
// time (user + system, all threads) is measured over the idle following.
//
//     bench_idle_cpu [seconds] [megabytes] [ballast]      (defaults 60, 10 and 0)
//
// `ballast` megabytes of memory, filled once and never touched again, are held through the idle
// following: on some virtual machines every wake-up of a process costs in proportion to its
// resident memory, and this tells that cost apart from the program's own work.

#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "bench/bench_window_rig.h"
#include "platform/heap_pages.h"

using namespace sokuho;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class TickMeter : public QObject {
public:
    void tickEnded() {
        if (started_ < 0) return;
        const double spent = threadCpuSeconds() - started_;
        seconds += spent;
        each.push_back(spent);
        started_ = -1;
        ++ticks;
    }
    int ticks = 0;
    double seconds = 0;
    std::vector<double> each;  // the CPU of every tick, in seconds

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) started_ = threadCpuSeconds();
        return false;
    }

private:
    double started_ = -1;
};

}  // namespace
using sokuho::bench::WindowRig;
using sokuho::test::WeblogLines;

int main(int argc, char* argv[]) {
    sokuho::preferLargeHeapPages(argv);  // as the program does
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 10.0;
    const auto targetBytes = static_cast<qint64>(std::max(0.001, megabytes) * 1e6);
    bench::useOffscreenUnlessSet();
    QApplication app(argc, argv);

    test::LoopbackHttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }

    WindowRig rig;
    // Lines until the log holds about 10 MB; every report URL points at our own server.
    QByteArray log;
    int lines = 0;
    {
        const WeblogLines shape("127.0.0.1:" + QByteArray::number(server.port()), 100'000);
        while (log.size() < targetBytes) log += shape.line(lines++);
    }
    const QString path = rig.writeLog(log);
    std::printf("web log: %d lines, %.1f MB\n", lines, static_cast<double>(log.size()) / 1e6);
    log.clear();
    log.squeeze();

    if (!rig.start()) {
        std::fprintf(stderr, "the window was not exposed\n");
        return 1;
    }

    // Catching up: every line but the last (it has no successor yet) is sent.
    rig.setProduction(false);
    QElapsedTimer catchUp;
    catchUp.start();
    const double cpuBeforeCatchUp = bench::cpuSeconds();
    if (!rig.follow(path)) {
        std::fprintf(stderr, "the window did not start following the log\n");
        return 1;
    }
    // The server forgets what it received as the catch-up goes, so that the memory measured
    // below is the window's and not 87 668 requests kept by the test server.
    const auto caughtUp = [&] {
        server.takeRequests();
        return rig.window->nextLine() == lines - 1;
    };
    if (!bench::runUntil(caughtUp, 3'600'000, 50)) {
        std::fprintf(stderr, "catching up did not finish: %d of %d lines\n", rig.window->nextLine(),
                     lines - 1);
        return 1;
    }
    std::printf("caught up: %d lines sent in %.1f s (%.1f s CPU)\n", rig.window->nextLine(),
                catchUp.elapsed() / 1000.0, bench::cpuSeconds() - cpuBeforeCatchUp);

    const auto ballastBytes =
        static_cast<std::size_t>(std::max(0.0, argc > 3 ? std::atof(argv[3]) : 0.0) * 1e6);
    std::vector<char> ballast(ballastBytes, 1);

    // Production from here on; a few ticks pass before the measurement starts.
    rig.setProduction(true);
    bench::runFor(2000);

    // The CPU of the ticks themselves: from the timer's event (an event filter sees it before
    // the window's handler) to the end of the window's handler (a later connection runs after).
    TickMeter meter;
    rig.window->followTimer()->installEventFilter(&meter);
    QObject::connect(rig.window->followTimer(), &QTimer::timeout, [&] { meter.tickEnded(); });
    const int requestsBefore = static_cast<int>(server.requests().size());
    const int lineBefore = rig.window->nextLine();

    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = bench::cpuSeconds();
    bench::runFor(seconds * 1000);
    const double cpu = bench::cpuSeconds() - cpuBefore;
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;

    std::printf("idle CPU: %.2f %% of a core over %d s\n", 100.0 * cpu / elapsed, seconds);
    const int ticks = meter.ticks;
    std::printf("ticks: %d; per tick %.2f ms CPU in all, of which %.2f ms in the tick itself\n",
                ticks, ticks ? 1000.0 * cpu / ticks : 0.0,
                ticks ? 1000.0 * meter.seconds / ticks : 0.0);
    // Most ticks only look at the file; now and then one compares it with the last read.
    std::printf("ticks: median %.3f ms, costliest %.3f ms (a comparison with the last read)\n",
                1000.0 * bench::percentile(meter.each, 50),
                1000.0 * bench::percentile(meter.each, 100));
    std::printf("RSS while idle: %.1f MB; peak RSS: %.1f MB\n", bench::currentRssMb(),
                bench::peakRssMb());
    const struct mallinfo2 heap = mallinfo2();
    std::printf("heap: %.1f MB in use, %.1f MB free within it\n",
                static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6,
                static_cast<double>(heap.fordblks) / 1e6);

    // The same ticks run back to back, with no sleep between them: the follower's and the
    // window's own work, without what waking up from a sleep costs on this machine.
    constexpr int kBackToBack = 200;
    const double backToBackBefore = threadCpuSeconds();
    int ran = 0;
    while (ran < kBackToBack && rig.elapse()) ++ran;
    const double backToBack = threadCpuSeconds() - backToBackBefore;
    std::printf("%d ticks back to back: %.3f ms CPU per tick, %.3f %% of a core at two a second\n",
                ran, ran ? 1000.0 * backToBack / ran : 0.0,
                ran ? 100.0 * 2.0 * backToBack / ran : 0.0);

    // The run was idle only if nothing was sent and no box came up.
    const int sent = static_cast<int>(server.requests().size()) - requestsBefore;
    if (sent != 0 || rig.window->nextLine() != lineBefore || rig.dialogs.unexpected != 0) {
        std::fprintf(stderr, "not idle: %d requests, cursor %d -> %d, %d boxes\n", sent, lineBefore,
                     rig.window->nextLine(), rig.dialogs.unexpected);
        return 1;
    }
    return 0;
}
