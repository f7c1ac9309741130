#pragma once
// The one rig for everything that runs the real main window: unit tests on fake services,
// end-to-end tests and benchmarks on the real transport. A rig is one run of the program in
// a Wine prefix, a state folder and a current folder of its own (the settings file, the
// follower's memory and the message file never touch the machine's own), with its services,
// and the window shown and active as an operator's window is. It also plays the operator's
// part that several tests share: the web log written and grown, and the follow started.
//
// The services are the rig's own members (rig.clock, rig.waiter, rig.navigator, rig.poster,
// rig.dialogs), from any set that has those five and services(): FakeServices
// (support/fakes.h), or a ServiceSet below of fakes and real pieces. A test that needs more
// (a loopback server, helpers of its own) derives from the rig.
//
// Header-only: only the programs that link the window include it.

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/main_window.h"
#include "platform/cp932_text.h"
#include "platform/services.h"
#include "support/temp_current_folder.h"
#include "support/temp_wine_prefix.h"
#include "support/window_test_support.h"

namespace sokuho::test {

// Services from five pieces of the caller's choice; any arguments go to the navigator (a real
// one's time limit).
template <class ClockT, class WaiterT, class NavigatorT, class PosterT, class DialogsT>
struct ServiceSet {
    ServiceSet() = default;
    template <class... NavigatorArgs>
    explicit ServiceSet(NavigatorArgs&&... args)
        : navigator(std::forward<NavigatorArgs>(args)...) {}

    ClockT clock;
    WaiterT waiter;
    NavigatorT navigator;
    PosterT poster;
    DialogsT dialogs;
    CloseRequest closeRequest;  // the window keeps one of its own
    Services services() {
        return Services{clock, waiter, navigator, poster, dialogs, closeRequest};
    }
};

// The operator's follow: a double click on the file field, where the open dialog answers with
// `localPath`, then the start button. True when the field shows the file and the follower's
// timer runs.
inline bool followChosenLog(MainWindow& window, const QString& localPath) {
    auto* field = control<QLineEdit>(&window, "Edit1");
    auto* start = control(&window, "CuteButton1");
    if (!field || !start) return false;
    QTest::mouseDClick(field, Qt::LeftButton);
    if (field->text() != QDir::toNativeSeparators(localPath)) return false;
    QTest::mouseClick(start, Qt::LeftButton);
    return window.followTimer()->isActive();
}

template <class Set>
class WindowRig : public Set {
public:
    using Set::Set;

    // The web log a rig follows unless told otherwise: the Alpine day folder, a Japanese name.
    static inline const std::string kLogPath =
        text::cp932("C:\\ZEFA Apli\\Alpine\\Weblog\\20261215\\大回転.txt");
    static constexpr const char* kSettingsPath = "C:\\ZEFA Apli\\Alpine\\Pravelon.ini";

    TempCurrentFolder folder;
    TempWinePrefix prefix;
    std::unique_ptr<MainWindow> window;

    // The settings file the program reads when it starts.
    void storeSettings(const QByteArray& ini) const { prefix.writeFile(kSettingsPath, ini); }

    // The program started (again, after a close: a new window on the same folders). True when
    // the window is shown and active.
    bool start() {
        window.reset();
        Services services = this->services();  // the window keeps the pieces, not this struct
        window = std::make_unique<MainWindow>(services);
        return showActive(window.get());
    }

    template <class T = QWidget>
    T* get(const QString& name) const {
        return control<T>(window.get(), name);
    }
    template <class T = QWidget>
    T* get(const char* name) const {
        return control<T>(window.get(), name);
    }
    QTimer* timer() const { return window->followTimer(); }

    // The web log (or another file) written whole; its local path.
    QString writeLog(const QByteArray& content, std::string_view path = kLogPath) const {
        return prefix.writeFile(path, content);
    }
    // The timing application writes more; false when the file could not be appended to.
    [[nodiscard]] bool appendLog(const QByteArray& more, std::string_view path = kLogPath) const {
        QFile f(prefix.local(path));
        return f.open(QIODevice::Append) && f.write(more) == more.size();
    }
    QString logFile(std::string_view path = kLogPath) const { return prefix.local(path); }

    // A double click on the file field; the dialog answers with `answer` (a null QString: with
    // what the test queued, or a cancel).
    void doubleClickFileField(const QString& answer = QString()) {
        if (!answer.isNull()) this->dialogs.fileAnswers = {answer};
        QTest::mouseDClick(get("Edit1"), Qt::LeftButton);
    }
    void clickStart() { QTest::mouseClick(get("CuteButton1"), Qt::LeftButton); }
    // The raw log view brought out (a double click on the result panel), and hidden again.
    // Hidden, it is not kept up to date: it catches up when shown.
    void showRawLog() {
        QTest::mouseDClick(get<QAbstractScrollArea>("Memlog2")->viewport(), Qt::LeftButton);
    }
    void hideRawLog() {
        QTest::mouseDClick(get<QAbstractScrollArea>("Memlog")->viewport(), Qt::LeftButton);
    }

    // The file chosen and the follow started, as the operator does it.
    bool follow(const QString& localPath) {
        this->dialogs.fileAnswers = {localPath};
        return followChosenLog(*window, localPath);
    }

    // The timer's interval elapses: its event goes to the armed timer, so the tick runs through
    // the window's connection as a real one does. False when the timer is not armed.
    bool elapse() {
        QTimer* t = timer();
        if (!t->isActive()) return false;
        QTimerEvent event(t->timerId());
        QCoreApplication::sendEvent(t, &event);
        return true;
    }
};

}  // namespace sokuho::test
