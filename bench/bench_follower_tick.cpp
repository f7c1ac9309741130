// What a follower tick costs once it has caught up (no new line), against the floor of any
// tick that re-reads the file: reading it whole and counting its lines. A timer tick reads only
// one time in ten when the file looks unchanged; a tick after a change notice always reads.
// Also the peak memory of the process while following the largest log.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "bench/bench_support.h"
#include "platform/services.h"
#include "support/weblog_lines.h"
#include "upload/follower_view.h"
#include "upload/log_follower.h"

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define SOKUHO_GOOGLE_BENCHMARK 1
#endif

namespace {

using namespace sokuho;

// Controls that cost nothing, so the figures are the follower's own.
class NullView final : public FollowerView {
public:
    int categoryIndex() const override { return 0; }
    std::string logFilePath() const override { return path; }
    void setLogFilePath(const std::string& p) override { path = p; }
    std::string startCaption() const override { return caption; }
    void setStartButton(const std::string& c, ButtonFace, bool) override { caption = c; }
    void armTimer() override { armed = true; }
    void disarmTimer() override { armed = false; }
    bool timerArmed() const override { return armed; }
    void setRawLog(std::string_view all) override { rawBytes = all.size(); }
    void appendRawLog(std::string_view tail) override { rawBytes += tail.size(); }
    bool rawLogShown() const override { return true; }
    void setCursorText(const std::string&) override {}
    void setRaceCode(const std::string&) override {}
    void selectRun(int) override {}
    std::string baseUrlFieldText() const override { return {}; }
    void setBaseUrlField(const std::string&) override {}
    void setDirectUrlField(const std::string&) override {}
    void appendSendLog(const std::string&) override {}
    void appendSummary(const std::string&) override {}
    void repaintNow() override {}

    std::string path, caption;
    bool armed = false;
    size_t rawBytes = 0;
};

class NullServices final : public Clock,
                           public Waiter,
                           public Navigator,
                           public Poster,
                           public Dialogs {
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)); }
    void wait(int) override {}
    void pumpEvents() override {}
    void navigate(const std::string&) override {}
    void post(const std::string&, const std::string&, const std::string&) override {}
    void message(const QString&) override {}
    bool askYesNo(const QString&, const QString&, bool) override { return false; }
    std::optional<QString> openFile(const QString&) override { return std::nullopt; }
    void error(const QString&) override {}
    Services services() { return Services{*this, *this, *this, *this, *this, closeRequest}; }
    CloseRequest closeRequest;
};

// A web log as the timing application writes it, on a host that never answers: the tick is
// measured, not the sending.
QByteArray makeLog(int lines) {
    const sokuho::test::WeblogLines log("127.0.0.1:8080", lines);
    QByteArray out;
    for (int i = 0; i < lines; ++i) out += log.line(i);
    return out;
}

struct LogFile {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
    explicit LogFile(int lines) : path(dir.path() + QStringLiteral("/race.txt")) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        bytes = f.write(makeLog(lines));
    }
};

// The floor: one read of the whole file and a count of its lines.
size_t readAndCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray all = f.readAll();
    size_t lines = 0;
    const char* at = all.constData();
    const char* const end = at + all.size();
    while (const void* hit = std::memchr(at, '\n', static_cast<size_t>(end - at))) {
        ++lines;
        at = static_cast<const char*>(hit) + 1;
    }
    return lines;
}

// A follower that has sent every line of the file (the waits and sends cost nothing here).
struct CaughtUp {
    LogFile file;
    NullServices fakes;
    NullView view;
    LogFollower follower{view, fakes.services()};
    explicit CaughtUp(int lines) : file(lines) {
        // The follower's memory goes next to the log, not into the home of whoever runs this.
        qputenv("XDG_STATE_HOME", file.dir.path().toLocal8Bit());
        follower.followFile(file.path);
        follower.startStop();
        follower.tick();
        if (follower.nextLine() != lines - 1) std::abort();
    }
};

}  // namespace

#ifdef SOKUHO_GOOGLE_BENCHMARK

static void BM_TickNoNewLine(benchmark::State& state) {
    CaughtUp rig(static_cast<int>(state.range(0)));
    for (auto _ : state) rig.follower.tick();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rig.file.bytes);
    state.counters["file_MB"] = static_cast<double>(rig.file.bytes) / 1e6;
    state.counters["peak_rss_MB"] = sokuho::bench::peakRssMb();
}
BENCHMARK(BM_TickNoNewLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A change notice before each tick: the file is read and compared every time, as every tick did
// before unchanged reads were skipped.
static void BM_TickAfterNotice(benchmark::State& state) {
    CaughtUp rig(static_cast<int>(state.range(0)));
    for (auto _ : state) rig.follower.fileChanged();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * rig.file.bytes);
}
BENCHMARK(BM_TickAfterNotice)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

static void BM_ReadAndCountLines(benchmark::State& state) {
    LogFile file(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(readAndCount(file.path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * file.bytes);
}
BENCHMARK(BM_ReadAndCountLines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak RSS: %.1f MB\n", sokuho::bench::peakRssMb());
}

#else

namespace {

template <class F>
double microsPerCall(F&& f) {
    using Clock = std::chrono::steady_clock;
    int n = 0;
    const auto start = Clock::now();
    do {
        f();
        ++n;
    } while (Clock::now() - start < std::chrono::milliseconds(300));
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / n;
}

}  // namespace

int main() {
    std::printf("%8s %10s %14s %18s %14s %7s\n", "lines", "file MB", "tick us",
                "tick after notice us", "read+count us", "ratio");
    for (int lines : {1000, 10000, 100000}) {
        CaughtUp rig(lines);
        const double tick = microsPerCall([&] { rig.follower.tick(); });
        const double notice = microsPerCall([&] { rig.follower.fileChanged(); });
        const double floor = microsPerCall([&] { readAndCount(rig.file.path); });
        std::printf("%8d %10.2f %14.1f %18.1f %14.1f %7.2f\n", lines, rig.file.bytes / 1e6, tick,
                    notice, floor, notice / floor);
    }
    std::printf("peak RSS: %.1f MB\n", sokuho::bench::peakRssMb());
}

#endif
