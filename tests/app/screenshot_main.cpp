// Saves pictures of the main window as the operator sees it: each page in the compact window and
// the upload page in the tall one. Run under a display (e.g. xvfb-run); not a test.
//   screenshot_main <output folder>
// It also prints how long the start took: application made, window made, window on the screen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdio>

#include "app/main_window.h"
#include "support/fakes.h"
#include "support/weblog_lines.h"
#include "support/window_rig.h"

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(50);
    }
}

bool save(MainWindow& window, const QString& folder, const QString& name) {
    settle();
    // From the screen, frame and all (a display without a window manager draws no frame).
    const QRect outer = window.frameGeometry();
    QPixmap shot =
        window.screen()->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height());
    const QString path = QDir(folder).filePath(name);
    const bool ok = shot.save(path);
    std::printf("%s %dx%d%s\n", qPrintable(path), shot.width(), shot.height(),
                ok ? "" : " (not saved)");
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const qint64 appMade = clock.elapsed();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Absolute before the rig moves the current folder into one of its own.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);

    sokuho::test::WindowRig<sokuho::test::FakeServices> rig;  // no settings file: the first start
    const qint64 windowStart = clock.elapsed();
    if (!rig.start()) return 1;
    const qint64 shown = clock.elapsed();
    std::printf(
        "start-up: application %lld ms, window made and shown in %lld ms, on the screen at %lld "
        "ms\n",
        appMade, shown - windowStart, shown);
    MainWindow& window = *rig.window;
    settle();

    const QMargins frame = window.windowHandle()->frameMargins();
    std::printf("outer %dx%d, inner %dx%d, frame %d,%d,%d,%d\n", window.outerSize().width(),
                window.outerSize().height(), window.width(), window.height(), frame.left(),
                frame.top(), frame.right(), frame.bottom());

    auto* upload = window.findChild<QAction*>(QStringLiteral("N3"));
    bool ok = true;
    window.findChild<QAction*>(QStringLiteral("N4"))->trigger();
    ok &= save(window, folder, QStringLiteral("window-status.png"));
    window.findChild<QAction*>(QStringLiteral("N5"))->trigger();
    ok &= save(window, folder, QStringLiteral("window-freetext.png"));
    window.findChild<QAction*>(QStringLiteral("N6"))->trigger();
    ok &= save(window, folder, QStringLiteral("window-fixedtext.png"));
    upload->trigger();
    ok &= save(window, folder, QStringLiteral("window-upload.png"));

    // The tall window during a short race: the lines sent, and the raw log view brought out
    // over the result panel, which fills it with the file as it is shown.
    const sokuho::test::WeblogLines race("127.0.0.1:8080", 12);
    QByteArray log;
    for (int i = 0; i < 12; ++i) log += race.line(i);
    ok &= rig.follow(rig.writeLog(log)) && rig.elapse();
    ok &= save(window, folder, QStringLiteral("window-following.png"));
    rig.showRawLog();
    ok &= save(window, folder, QStringLiteral("window-tall.png"));
    std::printf("tall outer %dx%d\n", window.outerSize().width(), window.outerSize().height());
    return ok ? 0 : 1;
}
