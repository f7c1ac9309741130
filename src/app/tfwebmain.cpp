#include "app/tfwebmain.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "app/band_layout.h"
#include "app/guarded_handlers.h"
#include "app/ui_tfwebmain.h"
#include "app/window_messages.h"
#include "app/window_reports.h"
#include "app/window_upload.h"
#include "controls/error_display.h"
#include "controls/focus.h"
#include "controls/radio_group.h"
#include "platform/cp932_text.h"
#include "platform/drive_path.h"
#include "platform/handler_guard.h"
#include "settings/settings_store.h"
#include "upload/script_folder.h"

namespace {

const QColor kHighlightFace(0, 255, 255);  // aqua
const QColor kHighlightText(0, 0, 128);    // navy
const QColor kReportFace(0, 0, 255);       // blue, as designed
const QColor kReportText(255, 255, 255);   // white, as designed

// The items of a radio group are made when the form sets the group's items, after the form has
// laid down its tab order, so they would come last in the window's tab chain. Put them back at
// their group's place, after the tab stop before it (Qt orders only widgets that take focus).
void keepRadioItemsInTabOrder(QWidget* window) {
    for (RadioGroup* group : window->findChildren<RadioGroup*>()) {
        QWidget* previous = group->previousInFocusChain();
        while (previous != window && previous->focusPolicy() == Qt::NoFocus)
            previous = previous->previousInFocusChain();
        if (previous == window) continue;
        for (int i = 0; i < group->count(); ++i) {
            QWidget::setTabOrder(previous, group->button(i));
            previous = group->button(i);
        }
    }
}

// The designed font is Tahoma; where it is missing the system's sans takes over, and fontconfig
// finds the Japanese glyphs that neither has.
void addFontFallback(QWidget* window) {
    QFont font = window->font();
    QStringList families = font.families();
    if (families.isEmpty()) families << QStringLiteral("Tahoma");
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!families.contains(system)) families << system;
    font.setFamilies(families);
    window->setFont(font);
}

}  // namespace

TFwebmain::TFwebmain(sokuho::Services& services, QWidget* parent)
    : QMainWindow(parent),
      webPane_(services.navigator),
      services_{services.clock, services.waiter, webPane_, services.poster, services.dialogs},
      ui_(std::make_unique<Ui::TFwebmain>()) {
    ui_->setupUi(this);
    webPane_.setPane(ui_->Web);
    makeParts();
    addFontFallback(this);
    keepRadioItemsInTabOrder(this);
    // The finish time is typed in digits only: no input method at all.
    ui_->MEdtime->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The top bands of the canvas; the send log takes the rest from creation on.
    auto* bands = new BandLayout(ui_->centralwidget);
    bands->addBand(ui_->Panel1);
    bands->addBand(ui_->Panel2);
    bands->addBand(ui_->Splitter2);
    makeSplitter(bands, ui_->Splitter2, ui_->Panel2);

    Timer1.setInterval(500);
    // The window ends the program itself once the follow has let go (see WindowUpload): the
    // toolkit's own quit would come inside a tick's wait and cut the line in hand short.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // Errors met inside the controls (an integer field left with a text that is no number) go
    // to the same error box as the handlers' errors.
    sokuho::setErrorDisplay(
        [&dialogs = services_.dialogs](const QString& boxText) { dialogs.error(boxText); });

    connectHandlers();
    runGuarded(&TFwebmain::FormCreate);
}

TFwebmain::~TFwebmain() {
    sokuho::setErrorDisplay({});
}

void TFwebmain::makeParts() {
    Ui::TFwebmain& u = *ui_;
    const auto sendUrlFields = [&] { return SendUrlFields{u.Edit5, u.Edit6, &TargetURL}; };
    upload_ = std::make_unique<WindowUpload>(
        UploadControls{u.RGcate, u.Edit1, u.CuteButton1, &Timer1, u.Memlog, u.Edit2, u.Edit4,
                       u.Edit7, u.RGrun2, u.Edurl, u.Edit5, u.Memo1, u.Memlog2, this},
        services_);
    reports_ = std::make_unique<WindowReports>(
        ReportControls{{u.CtBstart, u.CtBdns, u.CtBdnf, u.CtBdnq, u.CtBcourse, u.CuteButton20},
                       {u.intEdnext, u.intEdit1, u.intEdit2, u.intEdit3, u.intEdit4, u.intEdit8},
                       u.intEdit6,
                       u.RGrun2,
                       u.Edit7,
                       u.CuteButton3,
                       u.MEdtime,
                       u.PageControl1,
                       u.TabSheet2,
                       sendUrlFields()},
        services_);
    messages_ = std::make_unique<WindowMessages>(
        MessageControls{{u.CtBm1, u.CtBm2, u.CtBm3, u.CtBm4, u.CtBm5, u.CtBm6, u.CtBm7, u.CtBm8},
                        {u.Edm1, u.Edm2, u.Edm3, u.Edm4, u.Edm5, u.Edm6, u.Edm7, u.Edm8},
                        u.CtBmb,
                        u.RGtxt,
                        u.CuteButton2,
                        sendUrlFields()},
        services_);
}

int TFwebmain::nextLine() const {
    return upload_->nextLine();
}

const std::string& TFwebmain::logBaseUrl() const {
    return upload_->logBaseUrl();
}

void TFwebmain::runGuarded(Handler handler) {
    sokuho::guarded(services_.dialogs, [&] { (this->*handler)(); });
}

template <class Sender, class Signal>
void TFwebmain::route(Sender* sender, Signal signal, Handler handler) {
    sokuho::connectHandler(sender, signal, this, services_.dialogs,
                           [this, handler] { (this->*handler)(); });
}

void TFwebmain::routeKey(EditField* field, KeyHandler handler) {
    sokuho::connectKeyHandler(field, this, services_.dialogs,
                              [this, handler](int& key, Qt::KeyboardModifiers modifiers) {
                                  (this->*handler)(key, modifiers);
                              });
}

void TFwebmain::connectHandlers() {
    Ui::TFwebmain& u = *ui_;

    route(u.RGcate, &RadioGroup::clicked, &TFwebmain::RGcateClick);
    route(u.Edurl, &EditField::exited, &TFwebmain::EdurlExit);
    const std::array<EditField*, 8> freeTexts{u.Edm1, u.Edm2, u.Edm3, u.Edm4,
                                              u.Edm5, u.Edm6, u.Edm7, u.Edm8};
    const std::array<Handler, 8> freeTextExits{
        &TFwebmain::Edm1Exit, &TFwebmain::Edm2Exit, &TFwebmain::Edm3Exit, &TFwebmain::Edm4Exit,
        &TFwebmain::Edm5Exit, &TFwebmain::Edm6Exit, &TFwebmain::Edm7Exit, &TFwebmain::Edm8Exit};
    for (std::size_t i = 0; i < freeTexts.size(); ++i)
        route(freeTexts[i], &EditField::exited, freeTextExits[i]);

    route(u.N2, &QAction::triggered, &TFwebmain::N2Click);
    route(u.N3, &QAction::triggered, &TFwebmain::N3Click);
    route(u.N4, &QAction::triggered, &TFwebmain::N4Click);
    route(u.N5, &QAction::triggered, &TFwebmain::N5Click);
    route(u.N6, &QAction::triggered, &TFwebmain::N6Click);
    connect(u.PageControl1, &PageControl::pageShown, this, [this](int index) {
        if (ui_->PageControl1->widget(index) == ui_->TabSheet2)
            runGuarded(&TFwebmain::TabSheet2Show);
    });
    route(u.Memlog2, &MemoField::doubleClicked, &TFwebmain::Memlog2DblClick);
    route(u.Memlog, &MemoField::doubleClicked, &TFwebmain::MemlogDblClick);

    routeKey(u.intEdnext, &TFwebmain::intEdnextKeyDown);
    routeKey(u.intEdit1, &TFwebmain::intEdit1KeyDown);
    routeKey(u.intEdit2, &TFwebmain::intEdit2KeyDown);
    routeKey(u.intEdit3, &TFwebmain::intEdit3KeyDown);
    routeKey(u.intEdit4, &TFwebmain::intEdit4KeyDown);
    routeKey(u.intEdit8, &TFwebmain::intEdit8KeyDown);
    routeKey(u.MEdtime, &TFwebmain::MEdtimeKeyDown);

    route(u.CtBstart, &TCuteButton::entered, &TFwebmain::CtBstartEnter);
    route(u.CtBstart, &TCuteButton::exited, &TFwebmain::CtBstartExit);
    route(u.CtBdns, &TCuteButton::entered, &TFwebmain::CtBdnsEnter);
    route(u.CtBdns, &TCuteButton::exited, &TFwebmain::CtBdnsExit);
    route(u.CtBdnf, &TCuteButton::entered, &TFwebmain::CtBdnfEnter);
    route(u.CtBdnf, &TCuteButton::exited, &TFwebmain::CtBdnfExit);
    route(u.CtBdnq, &TCuteButton::entered, &TFwebmain::CtBdnqEnter);
    route(u.CtBdnq, &TCuteButton::exited, &TFwebmain::CtBdnqExit);
    route(u.CtBcourse, &TCuteButton::entered, &TFwebmain::CtBcourseEnter);
    route(u.CtBcourse, &TCuteButton::exited, &TFwebmain::CtBcourseExit);
    route(u.CuteButton20, &TCuteButton::entered, &TFwebmain::CuteButton20Enter);
    route(u.CuteButton20, &TCuteButton::exited, &TFwebmain::CuteButton20Exit);

    // The sending controls are connected by the parts that drive them (makeParts).
}

// --- Window lifecycle ---------------------------------------------------------------------

void TFwebmain::FormCreate() {
    setOuterSize(468, 308);  // the compact window
    // The result panel covers the place of the raw log view, which stays hidden until asked for.
    ui_->Memlog2->setGeometry(2, 58, 438, 177);
    ui_->Memlog->hide();
    fillParent(ui_->Web);
    fillParent(ui_->Memo1);
    fillParent(ui_->PageControl1);
}

void TFwebmain::setVisible(bool visible) {
    // Before the native window exists, so the stored position places the frame and the window
    // opens where it was left.
    if (visible && !formShown_) {
        formShown_ = true;
        runGuarded(&TFwebmain::FormShow);
    }
    QMainWindow::setVisible(visible);
}

void TFwebmain::FormShow() {
    const sokuho::Settings stored = sokuho::readSettings(sokuho::iniFilePath());
    FormLeft = stored.formLeft;
    FormTop = stored.formTop;
    TargetURL = stored.targetUrl;
    Sector = stored.sector;
    Mess = stored.mess;
    upload_->setSendLastLineAfter(stored.sendLastLineAfter);
    const QString trusted = stored.trustedCertificate.empty()
                                ? QString()
                                : sokuho::localPath(stored.trustedCertificate);
    services_.navigator.setTrustedCertificateFile(trusted);
    services_.poster.setTrustedCertificateFile(trusted);

    // As stored, even off every screen: a window left on a second monitor comes back there.
    move(FormLeft, FormTop);
    // The pages have no tab buttons to hide: they are reached from the menu only.

    using sokuho::text::toUnicode;
    ui_->Edurl->setText(toUnicode(TargetURL));
    const std::array<EditField*, 8> freeTexts{ui_->Edm1, ui_->Edm2, ui_->Edm3, ui_->Edm4,
                                              ui_->Edm5, ui_->Edm6, ui_->Edm7, ui_->Edm8};
    for (std::size_t i = 0; i < freeTexts.size(); ++i) freeTexts[i]->setText(toUnicode(Mess[i]));
    // Nothing is selected yet, so any Sector of 0 or more raises RGcateClick (7 selects "CC"
    // and Sector becomes 1); a negative one selects nothing and stays as it is.
    ui_->RGcate->setItemIndex(Sector);
}

void TFwebmain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    adoptFrame();
    // Some platforms tell the frame only once the window is on the screen.
    QTimer::singleShot(0, this, &TFwebmain::adoptFrame);
}

void TFwebmain::closeEvent(QCloseEvent* event) {
    if (messages_ && messages_->sending()) {
        event->ignore();
        messages_->closeWhenSent();
        return;
    }
    try {
        FormClose();
    } catch (...) {
        // The settings were not saved: the window stays open and each later close tries again.
        // The error box comes once the close has been turned down, not from inside it.
        event->ignore();
        QMetaObject::invokeMethod(
            this,
            [this, error = std::current_exception()] {
                sokuho::guarded(services_.dialogs, [&] { std::rethrow_exception(error); });
            },
            Qt::QueuedConnection);
        return;
    }
    upload_->endWithProgram();
    event->accept();
}

void TFwebmain::FormClose() {
    FormLeft = x();  // the frame's place, as it was read
    FormTop = y();
    sokuho::Settings settings;
    settings.formLeft = FormLeft;
    settings.formTop = FormTop;
    settings.targetUrl = TargetURL;
    settings.sector = Sector;
    settings.mess = Mess;
    settings.sendLastLineAfter = upload_->sendLastLineAfter();
    sokuho::writeSettings(sokuho::iniFilePath(), settings);
}

// --- Category, fields left, menu, pages, panels -----------------------------------------

void TFwebmain::RGcateClick() {
    ui_->Label1->setText(ui_->RGcate->itemIndex() == 0
                             ? QStringLiteral("アルペン競技速報データアップロード")
                             : QStringLiteral("クロスカントリー競技速報データアップロード"));
    Sector = ui_->RGcate->itemIndex();
}

void TFwebmain::EdurlExit() {
    // The field may show the status script URL the follower learned; reports need its folder.
    TargetURL =
        sokuho::baseUrlOf(sokuho::text::fromUnicodeUnlessEdited(ui_->Edurl->text(), TargetURL));
}

void TFwebmain::storeFreeText(int index) {
    const std::array<EditField*, 8> freeTexts{ui_->Edm1, ui_->Edm2, ui_->Edm3, ui_->Edm4,
                                              ui_->Edm5, ui_->Edm6, ui_->Edm7, ui_->Edm8};
    Mess.at(index) =
        sokuho::text::fromUnicodeUnlessEdited(freeTexts.at(index)->text(), Mess.at(index));
}

void TFwebmain::Edm1Exit() {
    storeFreeText(0);
}
void TFwebmain::Edm2Exit() {
    storeFreeText(1);
}
void TFwebmain::Edm3Exit() {
    storeFreeText(2);
}
void TFwebmain::Edm4Exit() {
    storeFreeText(3);
}
void TFwebmain::Edm5Exit() {
    storeFreeText(4);
}
void TFwebmain::Edm6Exit() {
    storeFreeText(5);
}
void TFwebmain::Edm7Exit() {
    storeFreeText(6);
}
void TFwebmain::Edm8Exit() {
    storeFreeText(7);
}

void TFwebmain::N2Click() {
    close();
}
void TFwebmain::N3Click() {
    ui_->PageControl1->setActivePage(0);
}
void TFwebmain::N4Click() {
    ui_->PageControl1->setActivePage(1);
}
void TFwebmain::N5Click() {
    ui_->PageControl1->setActivePage(2);
}
void TFwebmain::N6Click() {
    ui_->PageControl1->setActivePage(3);
}

void TFwebmain::TabSheet2Show() {
    sokuho::giveFocus(ui_->intEdnext);
}

void TFwebmain::Memlog2DblClick() {
    ui_->Memlog->show();
    ui_->Memlog->raise();
    setOuterHeight(450);
}

void TFwebmain::MemlogDblClick() {
    if (outerHeight() == 450) {
        setOuterHeight(284);
        ui_->Memlog2->raise();
        ui_->Memlog->hide();
    } else {
        // The operator has dragged the window to some other height: only the height comes back.
        setOuterHeight(450);
    }
}

// --- Keyboard path and focus highlight of the status page ---------------------------------

void TFwebmain::moveFocusByKey(int key, QWidget* onEnter, QWidget* onDown, QWidget* onUp) {
    QWidget* target = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        target = onEnter;
    else if (key == Qt::Key_Down)
        target = onDown;
    else if (key == Qt::Key_Up)
        target = onUp;
    if (target) sokuho::giveFocus(target);
}

void TFwebmain::intEdnextKeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CtBstart, ui_->intEdit1, nullptr);
}
void TFwebmain::intEdit1KeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CtBdns, ui_->intEdit2, ui_->intEdnext);
}
void TFwebmain::intEdit2KeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CtBdnf, ui_->intEdit3, ui_->intEdit1);
}
void TFwebmain::intEdit3KeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CtBdnq, ui_->intEdit4, ui_->intEdit2);
}
void TFwebmain::intEdit4KeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CtBcourse, nullptr, ui_->intEdit3);
}
void TFwebmain::intEdit8KeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->MEdtime, nullptr, nullptr);
}
void TFwebmain::MEdtimeKeyDown(int& key, Qt::KeyboardModifiers) {
    moveFocusByKey(key, ui_->CuteButton20, nullptr, nullptr);
}

void TFwebmain::highlight(TCuteButton* button, bool focused) {
    // Face first, then text.
    button->setColor(focused ? kHighlightFace : kReportFace);
    button->setFontColor(focused ? kHighlightText : kReportText);
}

void TFwebmain::CtBstartEnter() {
    highlight(ui_->CtBstart, true);
}
void TFwebmain::CtBstartExit() {
    highlight(ui_->CtBstart, false);
}
void TFwebmain::CtBdnsEnter() {
    highlight(ui_->CtBdns, true);
}
void TFwebmain::CtBdnsExit() {
    highlight(ui_->CtBdns, false);
}
void TFwebmain::CtBdnfEnter() {
    highlight(ui_->CtBdnf, true);
}
void TFwebmain::CtBdnfExit() {
    highlight(ui_->CtBdnf, false);
}
void TFwebmain::CtBdnqEnter() {
    highlight(ui_->CtBdnq, true);
}
void TFwebmain::CtBdnqExit() {
    highlight(ui_->CtBdnq, false);
}
void TFwebmain::CtBcourseEnter() {
    highlight(ui_->CtBcourse, true);
}
void TFwebmain::CtBcourseExit() {
    highlight(ui_->CtBcourse, false);
}
void TFwebmain::CuteButton20Enter() {
    highlight(ui_->CuteButton20, true);
}
void TFwebmain::CuteButton20Exit() {
    highlight(ui_->CuteButton20, false);
}

// --- Outer size ---------------------------------------------------------------------------

QMargins TFwebmain::frameMarginsNow() const {
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QSize TFwebmain::outerSize() const {
    const QMargins m = frameMarginsNow();
    return size().grownBy(m);
}

void TFwebmain::setOuterSize(int width, int height) {
    const QMargins m = frameMarginsNow();
    pinnedOuter_ = QSize(width, height);
    pinnedMargins_ = m;
    resize(std::max(0, width - m.left() - m.right()), std::max(0, height - m.top() - m.bottom()));
}

void TFwebmain::setOuterHeight(int height) {
    setOuterSize(outerSize().width(), height);
}

void TFwebmain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    adoptFrame();
}

void TFwebmain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    adoptFrame();
}

void TFwebmain::adoptFrame() {
    if (!pinnedOuter_) return;
    if (size() != pinnedOuter_->shrunkBy(pinnedMargins_)) {
        pinnedOuter_.reset();  // the operator has taken over the size
        return;
    }
    const QMargins m = frameMarginsNow();
    // The window manager has framed the window since the size was set: the frame now comes out
    // of the same outer size.
    if (m != pinnedMargins_) setOuterSize(pinnedOuter_->width(), pinnedOuter_->height());
}
