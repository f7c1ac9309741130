#pragma once
// The main window. It owns every control of the designed form (main_window.ui) and the values
// kept in the settings file, and hands each of its three sending parts (upload, reports,
// messages) the controls that part drives. What the window does itself is wired as tables: the
// menu's items, the keyboard path of the status page, the focus highlight of the report buttons
// and the free texts. Every handler runs through the guard: an error it raises becomes the error
// box and the window keeps running.

#include <QMainWindow>
#include <QMargins>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/web_pane_navigator.h"
#include "platform/services.h"

class QCloseEvent;
class WindowUpload;
class WindowReports;
class WindowMessages;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The services must outlive the window.
    explicit MainWindow(const sokuho::WindowServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The follower's 500 ms tick (Timer1).
    QTimer* followTimer() { return &followTimer_; }

    // The window's own state (texts are CP932 bytes). The line cursor and the learned status
    // script URL are held by the log follower of the upload part; these two read it there.
    int nextLine() const;
    const std::string& logBaseUrl() const;
    // What is kept in the settings file: the window's place, the base URL of every send, the
    // category and the free texts as they were last left (index 0 for Edm1's).
    int formLeft() const { return formLeft_; }
    int formTop() const { return formTop_; }
    const std::string& targetUrl() const { return targetUrl_; }
    const std::string& storedFreeText(int index) const { return storedFreeTexts_.at(index); }
    int sector() const { return sector_; }

    // The outer size is the frame's (title bar, borders and menu bar included), as far as the
    // platform tells the frame: before the window manager has framed the window, and on a
    // display without one, the frame is nothing and the outer size is the window's own.
    void setOuterSize(int width, int height);
    void setOuterHeight(int height);
    QSize outerSize() const;
    int outerHeight() const { return outerSize().height(); }

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeParts();
    void connectHandlers();
    template <class Sender, class Signal>
    void route(Sender* sender, Signal signal, std::function<void()> handler);

    // The window's lifecycle: cut down to the compact window when made, the settings read when
    // first shown and written when closed.
    void setUpCompactWindow();
    void loadSettings();
    void saveSettings();

    void showCategory();
    void storeBaseUrl();
    void storeFreeText(std::size_t index);
    // The raw log view over the result panel in the tall window, and back.
    void bringOutRawLog();
    void putAwayRawLog();

    QMargins frameMarginsNow() const;
    void adoptFrame();

    WebPaneNavigator webPane_;  // declared before services_, which sends through it
    // A close is this window's: a request left raised by another window (a test's earlier one
    // on the same services) must not silence this one's sends.
    sokuho::CloseRequest closeRequest_;
    sokuho::Services services_;
    std::unique_ptr<Ui::MainWindow> ui_;
    QTimer followTimer_;

    int formLeft_ = 0;
    int formTop_ = 0;
    std::string targetUrl_;
    std::array<std::string, 8> storedFreeTexts_;  // Mess1 .. Mess8
    int sector_ = 0;

    bool shownOnce_ = false;
    // Set when the operator chose to end although the settings could not be written.
    bool closeWithoutSaving_ = false;
    // The outer size last asked for, held until the operator resizes the window, so that it can
    // be applied again once the window manager's frame is known.
    std::optional<QSize> pinnedOuter_;
    QMargins pinnedMargins_;

    std::unique_ptr<WindowUpload> upload_;
    std::unique_ptr<WindowReports> reports_;
    std::unique_ptr<WindowMessages> messages_;
};
