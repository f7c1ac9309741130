#pragma once
// The main window. It owns every control of the designed form (tfwebmain.ui) and the values kept
// in the settings file, and hands each of its three sending parts (upload, reports, messages)
// the controls that part drives. Every behaviour is one handler, named after its control and
// event, and every handler runs through the guard: an error it raises becomes the error box and
// the window keeps running.

#include <QMainWindow>
#include <QMargins>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/web_pane_navigator.h"
#include "platform/services.h"

class QCloseEvent;
class WindowUpload;
class WindowReports;
class WindowMessages;
class EditField;
class TCuteButton;

namespace Ui {
class TFwebmain;
}

class TFwebmain : public QMainWindow {
    Q_OBJECT

public:
    // The services must outlive the window.
    explicit TFwebmain(sokuho::Services& services, QWidget* parent = nullptr);
    ~TFwebmain() override;

    // The controls of the designed form; every control's objectName is its designer name too.
    Ui::TFwebmain* ui() const { return ui_.get(); }
    QTimer* timer1() { return &Timer1; }

    // The window's own state (texts are CP932 bytes). The line cursor NextLine and the learned
    // LogBaseURL are held by the log follower of the upload part; these two read it there.
    int nextLine() const;
    int formLeft() const { return FormLeft; }
    int formTop() const { return FormTop; }
    const std::string& targetUrl() const { return TargetURL; }
    const std::string& logBaseUrl() const;
    const std::string& mess(int index) const { return Mess.at(index); }  // 0 for Mess1
    int sector() const { return Sector; }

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

private slots:
    // Window lifecycle, category, pages, the two panels.
    void FormCreate();
    void FormShow();
    void FormClose();
    void RGcateClick();
    void EdurlExit();
    void Edm1Exit();
    void Edm2Exit();
    void Edm3Exit();
    void Edm4Exit();
    void Edm5Exit();
    void Edm6Exit();
    void Edm7Exit();
    void Edm8Exit();
    void N2Click();
    void N3Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void TabSheet2Show();
    void Memlog2DblClick();
    void MemlogDblClick();

    // The keyboard path of the status page: Enter, Down and Up move the focus; the key then goes
    // on to the field.
    void intEdnextKeyDown(int& key, Qt::KeyboardModifiers shift);
    void intEdit1KeyDown(int& key, Qt::KeyboardModifiers shift);
    void intEdit2KeyDown(int& key, Qt::KeyboardModifiers shift);
    void intEdit3KeyDown(int& key, Qt::KeyboardModifiers shift);
    void intEdit4KeyDown(int& key, Qt::KeyboardModifiers shift);
    void intEdit8KeyDown(int& key, Qt::KeyboardModifiers shift);
    void MEdtimeKeyDown(int& key, Qt::KeyboardModifiers shift);

    // The report button holding the focus shows it in its colours.
    void CtBstartEnter();
    void CtBstartExit();
    void CtBdnsEnter();
    void CtBdnsExit();
    void CtBdnfEnter();
    void CtBdnfExit();
    void CtBdnqEnter();
    void CtBdnqExit();
    void CtBcourseEnter();
    void CtBcourseExit();
    void CuteButton20Enter();
    void CuteButton20Exit();

private:
    using Handler = void (TFwebmain::*)();
    using KeyHandler = void (TFwebmain::*)(int&, Qt::KeyboardModifiers);

    void makeParts();
    void connectHandlers();
    template <class Sender, class Signal>
    void route(Sender* sender, Signal signal, Handler handler);
    void routeKey(EditField* field, KeyHandler handler);
    void runGuarded(Handler handler);

    void moveFocusByKey(int key, QWidget* onEnter, QWidget* onDown, QWidget* onUp);
    static void highlight(TCuteButton* button, bool focused);
    void storeFreeText(int index);

    QMargins frameMarginsNow() const;
    void adoptFrame();

    WebPaneNavigator webPane_;  // declared before services_, which sends through it
    sokuho::Services services_;
    std::unique_ptr<Ui::TFwebmain> ui_;
    QTimer Timer1;

    int FormLeft = 0;
    int FormTop = 0;
    std::string TargetURL;
    std::array<std::string, 8> Mess;  // Mess1 .. Mess8
    int Sector = 0;

    bool formShown_ = false;
    // The outer size last asked for, held until the operator resizes the window, so that it can
    // be applied again once the window manager's frame is known.
    std::optional<QSize> pinnedOuter_;
    QMargins pinnedMargins_;

    std::unique_ptr<WindowUpload> upload_;
    std::unique_ptr<WindowReports> reports_;
    std::unique_ptr<WindowMessages> messages_;
};
