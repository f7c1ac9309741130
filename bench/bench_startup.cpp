// Start-up time: from the start of main() to the main window shown, built as the program's own
// main() builds it (application, Qt's Japanese texts, production services, the window with its
// settings read). Two moments are printed: the window's first expose (the platform shows it)
// and its first paint (its controls drawn). Offscreen unless QT_QPA_PLATFORM says otherwise;
// under a display, run it with QT_QPA_PLATFORM=xcb.
//
// The settings come from a Wine prefix of our own, empty, as on a first start.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/main_window.h"
#include "app/production_services.h"
#include "bench/bench_support.h"
#include "platform/app_title.h"
#include "support/temp_wine_prefix.h"

namespace {

// Notes the first expose of the window's native window and the first paint of the window.
class FirstShow : public QObject {
public:
    FirstShow(const QElapsedTimer& clock, const QWidget& window) : clock_(clock), window_(window) {}
    qint64 exposedNs = -1, paintedNs = -1;
    // Left at the first paint. Not the application's loop: quitting that closes the window,
    // which would write its settings.
    QEventLoop loop;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && exposedNs < 0 && watched == window_.windowHandle() &&
            window_.windowHandle()->isExposed())
            exposedNs = clock_.nsecsElapsed();
        if (event->type() == QEvent::Paint && paintedNs < 0 && watched == &window_) {
            paintedNs = clock_.nsecsElapsed();
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    const QWidget& window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Scaffolding before the clock starts: where the settings are looked for.
    sokuho::test::TempWinePrefix prefix;
    sokuho::bench::useOffscreenUnlessSet();

    QElapsedTimer clock;
    clock.start();

    QApplication app(argc, argv);
    installQtJapanese(app);
    ProductionServices production(sokuho::applicationTitle(QString::fromLocal8Bit(argv[0])));

    MainWindow window(production.services());
    production.setDialogParent(&window);
    FirstShow first(clock, window);
    app.installEventFilter(&first);
    const qint64 constructedNs = clock.nsecsElapsed();
    window.show();
    QTimer::singleShot(10'000, &first.loop, &QEventLoop::quit);  // never shown: give up
    first.loop.exec();

    if (first.exposedNs < 0 || first.paintedNs < 0) {
        std::fprintf(stderr, "the window was not shown within 10 s\n");
        return 1;
    }
    const QString platform = QGuiApplication::platformName();
    std::printf("start-up: %.0f ms (%s; window built %.0f ms, first paint %.0f ms)\n",
                static_cast<double>(first.exposedNs) / 1e6, qPrintable(platform),
                static_cast<double>(constructedNs) / 1e6,
                static_cast<double>(first.paintedNs) / 1e6);
    std::printf("peak RSS: %.1f MB\n", sokuho::bench::peakRssMb());
    return 0;
}
