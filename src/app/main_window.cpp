#include "app/main_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRadioButton>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/band_layout.h"
#include "app/guarded_handlers.h"
#include "app/ui_main_window.h"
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

// The free text fields, each stored into its place of the settings when left and sent by its
// button.
std::array<EditField*, 8> freeTextFields(const Ui::MainWindow& u) {
    return {u.Edm1, u.Edm2, u.Edm3, u.Edm4, u.Edm5, u.Edm6, u.Edm7, u.Edm8};
}

// The report buttons, in the order of sokuho::ReportKind.
std::array<TCuteButton*, 6> reportButtons(const Ui::MainWindow& u) {
    return {u.CtBstart, u.CtBdns, u.CtBdnf, u.CtBdnq, u.CtBcourse, u.CuteButton20};
}

// One step of the status page's keyboard path: where Enter, Down and Up move the focus from a
// field (null: the key moves nothing). The shift state does not count, and the key then goes on
// to the field as usual.
struct KeyPath {
    EditField* field;
    QWidget* onEnter;
    QWidget* onDown;
    QWidget* onUp;

    QWidget* target(int key) const {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return onEnter;
        if (key == Qt::Key_Down) return onDown;
        if (key == Qt::Key_Up) return onUp;
        return nullptr;
    }
};

// The report button holding the focus shows it in its colours: face first, then text.
void highlight(TCuteButton* button, bool focused) {
    button->setColor(focused ? kHighlightFace : kReportFace);
    button->setFontColor(focused ? kHighlightText : kReportText);
}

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

MainWindow::MainWindow(const sokuho::WindowServices& services, QWidget* parent)
    : QMainWindow(parent),
      webPane_(services.navigator),
      services_{services.clock,  services.waiter,  webPane_,
                services.poster, services.dialogs, closeRequest_},
      ui_(std::make_unique<Ui::MainWindow>()) {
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

    followTimer_.setInterval(500);
    // The window ends the program itself once the follow has let go (see WindowUpload): the
    // toolkit's own quit would come inside a tick's wait and cut the line in hand short.
    QGuiApplication::setQuitOnLastWindowClosed(false);

    // Errors met inside the controls (an integer field left with a text that is no number) go
    // to the same error box as the handlers' errors.
    sokuho::setErrorDisplay(
        [&dialogs = services_.dialogs](const QString& boxText) { dialogs.error(boxText); });

    connectHandlers();
    sokuho::guarded(services_.dialogs, [this] { setUpCompactWindow(); });
}

MainWindow::~MainWindow() {
    sokuho::setErrorDisplay({});
}

void MainWindow::makeParts() {
    Ui::MainWindow& u = *ui_;
    // Every control goes by its field's name, so two of one type cannot trade places unseen.
    const auto sendUrlFields = [&] {
        return SendUrlFields{.directUrl = u.Edit5, .reportUrl = u.Edit6, .targetUrl = &targetUrl_};
    };
    upload_ = std::make_unique<WindowUpload>(UploadControls{.category = u.RGcate,
                                                            .logFile = u.Edit1,
                                                            .startButton = u.CuteButton1,
                                                            .timer = &followTimer_,
                                                            .rawLog = u.Memlog,
                                                            .cursor = u.Edit2,
                                                            .raceCode = u.Edit4,
                                                            .reportRaceCode = u.Edit7,
                                                            .run = u.RGrun2,
                                                            .baseUrl = u.Edurl,
                                                            .directUrl = u.Edit5,
                                                            .sendLog = u.Memo1,
                                                            .summaries = u.Memlog2,
                                                            .window = this},
                                             services_);
    reports_ = std::make_unique<WindowReports>(
        ReportControls{
            .reportButtons = reportButtons(u),
            .bibFields = {u.intEdnext, u.intEdit1, u.intEdit2, u.intEdit3, u.intEdit4, u.intEdit8},
            .focusStop = u.intEdit6,
            .run = u.RGrun2,
            .raceCode = u.Edit7,
            .designateButton = u.CuteButton3,
            .finishTime = u.MEdtime,
            .pages = u.PageControl1,
            .statusPage = u.TabSheet2,
            .urls = sendUrlFields()},
        services_);
    messages_ = std::make_unique<WindowMessages>(
        MessageControls{.freeTextButtons = {u.CtBm1, u.CtBm2, u.CtBm3, u.CtBm4, u.CtBm5, u.CtBm6,
                                            u.CtBm7, u.CtBm8},
                        .freeTexts = freeTextFields(u),
                        .cancelButton = u.CtBmb,
                        .fixedTexts = u.RGtxt,
                        .fixedTextButton = u.CuteButton2,
                        .urls = sendUrlFields()},
        services_);
}

int MainWindow::nextLine() const {
    return upload_->nextLine();
}

const std::string& MainWindow::logBaseUrl() const {
    return upload_->logBaseUrl();
}

template <class Sender, class Signal>
void MainWindow::route(Sender* sender, Signal signal, std::function<void()> handler) {
    sokuho::connectHandler(sender, signal, this, services_.dialogs, std::move(handler));
}

void MainWindow::connectHandlers() {
    Ui::MainWindow& u = *ui_;

    const auto showPage = [this](QWidget* page) {
        return [this, page] { ui_->PageControl1->setActivePage(ui_->PageControl1->indexOf(page)); };
    };
    const std::pair<QAction*, std::function<void()>> menu[] = {
        {u.N2, [this] { close(); }},    // "閉じる", as the close box
        {u.N3, showPage(u.TabSheet1)},  // data upload
        {u.N4, showPage(u.TabSheet2)},  // status
        {u.N5, showPage(u.TabSheet3)},  // free text
        {u.N6, showPage(u.TabSheet4)},  // fixed text
    };
    for (const auto& [item, action] : menu) route(item, &QAction::triggered, action);

    // Every time the status page shows, the focus goes to the next starter's bib.
    connect(u.PageControl1, &PageControl::pageShown, this, [this](int index) {
        if (ui_->PageControl1->widget(index) != ui_->TabSheet2) return;
        sokuho::guarded(services_.dialogs, [this] { sokuho::giveFocus(ui_->intEdnext); });
    });

    // What the operator types reaches the window's values only when the field is left.
    route(u.Edurl, &EditField::exited, [this] { storeBaseUrl(); });
    const std::array<EditField*, 8> freeTexts = freeTextFields(u);
    for (std::size_t i = 0; i < freeTexts.size(); ++i)
        route(freeTexts[i], &EditField::exited, [this, i] { storeFreeText(i); });

    route(u.RGcate, &RadioGroup::clicked, [this] { showCategory(); });
    route(u.Memlog2, &MemoField::doubleClicked, [this] { bringOutRawLog(); });
    route(u.Memlog, &MemoField::doubleClicked, [this] { putAwayRawLog(); });

    // The keyboard path of the status page: down the bib fields of the report rows, and from a
    // field to what comes next on its row.
    const KeyPath keyPaths[] = {
        // field, Enter, Down, Up
        {u.intEdnext, u.CtBstart, u.intEdit1, nullptr},
        {u.intEdit1, u.CtBdns, u.intEdit2, u.intEdnext},
        {u.intEdit2, u.CtBdnf, u.intEdit3, u.intEdit1},
        {u.intEdit3, u.CtBdnq, u.intEdit4, u.intEdit2},
        {u.intEdit4, u.CtBcourse, nullptr, u.intEdit3},
        {u.intEdit8, u.MEdtime, nullptr, nullptr},
        {u.MEdtime, u.CuteButton20, nullptr, nullptr},
    };
    for (const KeyPath& path : keyPaths)
        sokuho::connectKeyHandler(path.field, this, services_.dialogs,
                                  [path](int& key, Qt::KeyboardModifiers) {
                                      if (QWidget* target = path.target(key))
                                          sokuho::giveFocus(target);
                                  });

    for (TCuteButton* button : reportButtons(u)) {
        route(button, &TCuteButton::entered, [button] { highlight(button, true); });
        route(button, &TCuteButton::exited, [button] { highlight(button, false); });
    }

    // The sending controls are connected by the parts that drive them (makeParts).
}

// --- Window lifecycle ---------------------------------------------------------------------

void MainWindow::setUpCompactWindow() {
    setOuterSize(468, 308);
    // The result panel covers the place of the raw log view, which stays hidden until asked for.
    ui_->Memlog2->setGeometry(2, 58, 438, 177);
    ui_->Memlog->hide();
    fillParent(ui_->Web);
    fillParent(ui_->Memo1);
    fillParent(ui_->PageControl1);
}

void MainWindow::setVisible(bool visible) {
    // Before the native window exists, so the stored position places the frame and the window
    // opens where it was left.
    if (visible && !shownOnce_) {
        shownOnce_ = true;
        sokuho::guarded(services_.dialogs, [this] { loadSettings(); });
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::loadSettings() {
    const sokuho::Settings stored = sokuho::readSettings(sokuho::iniFilePath());
    formLeft_ = stored.formLeft;
    formTop_ = stored.formTop;
    targetUrl_ = stored.targetUrl;
    sector_ = stored.sector;
    storedFreeTexts_ = stored.mess;
    upload_->setSendLastLineAfter(stored.sendLastLineAfter);
    const QString trusted = stored.trustedCertificate.empty()
                                ? QString()
                                : sokuho::localPath(stored.trustedCertificate);
    services_.navigator.setTrustedCertificateFile(trusted);
    services_.poster.setTrustedCertificateFile(trusted);

    // As stored, even off every screen: a window left on a second monitor comes back there.
    move(formLeft_, formTop_);
    // The pages have no tab buttons to hide: they are reached from the menu only.

    using sokuho::text::toUnicode;
    ui_->Edurl->setText(toUnicode(targetUrl_));
    const std::array<EditField*, 8> freeTexts = freeTextFields(*ui_);
    for (std::size_t i = 0; i < freeTexts.size(); ++i)
        freeTexts[i]->setText(toUnicode(storedFreeTexts_[i]));
    // Nothing is selected yet, so any sector of 0 or more raises the category's click (7
    // selects "CC" and the sector becomes 1); a negative one selects nothing and stays.
    ui_->RGcate->setItemIndex(sector_);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    adoptFrame();
    // Some platforms tell the frame only once the window is on the screen.
    QTimer::singleShot(0, this, &MainWindow::adoptFrame);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Known to every send at once: one that fails now ends without a box, which would swallow
    // the close.
    closeRequest_.raise();
    if (messages_ && messages_->sending()) {
        event->ignore();
        messages_->closeWhenSent();
        return;
    }
    if (std::exchange(closeWithoutSaving_, false)) {
        upload_->endWithProgram();
        event->accept();
        return;
    }
    try {
        saveSettings();
    } catch (...) {
        // The settings were not saved: the window stays open and each later close tries again.
        // The error box comes once the close has been turned down, not from inside it. Then
        // the operator may still end without saving, or the window could never be closed where
        // the settings' folder is missing (a PC without the timing application).
        closeRequest_.lower();
        event->ignore();
        QMetaObject::invokeMethod(
            this,
            [this, error = std::current_exception()] {
                sokuho::guarded(services_.dialogs, [&] { std::rethrow_exception(error); });
                if (!services_.dialogs.askYesNo(QStringLiteral("設定を保存せずに終了しますか？"),
                                                QStringLiteral("確認してください。"), false))
                    return;
                closeWithoutSaving_ = true;
                close();
            },
            Qt::QueuedConnection);
        return;
    }
    upload_->endWithProgram();
    event->accept();
}

void MainWindow::saveSettings() {
    formLeft_ = x();  // the frame's place, as it was read
    formTop_ = y();
    sokuho::Settings settings;
    settings.formLeft = formLeft_;
    settings.formTop = formTop_;
    settings.targetUrl = targetUrl_;
    settings.sector = sector_;
    settings.mess = storedFreeTexts_;
    settings.sendLastLineAfter = upload_->sendLastLineAfter();
    sokuho::writeSettings(sokuho::iniFilePath(), settings);
}

// --- Category, fields left, panels --------------------------------------------------------

void MainWindow::showCategory() {
    ui_->Label1->setText(ui_->RGcate->itemIndex() == 0
                             ? QStringLiteral("アルペン競技速報データアップロード")
                             : QStringLiteral("クロスカントリー競技速報データアップロード"));
    sector_ = ui_->RGcate->itemIndex();
}

void MainWindow::storeBaseUrl() {
    // The field may show the status script URL the follower learned; reports need its folder.
    targetUrl_ =
        sokuho::baseUrlOf(sokuho::text::fromUnicodeUnlessEdited(ui_->Edurl->text(), targetUrl_));
}

void MainWindow::storeFreeText(std::size_t index) {
    std::string& stored = storedFreeTexts_.at(index);
    stored = sokuho::text::fromUnicodeUnlessEdited(freeTextFields(*ui_).at(index)->text(), stored);
}

void MainWindow::bringOutRawLog() {
    ui_->Memlog->show();
    ui_->Memlog->raise();
    setOuterHeight(450);
}

void MainWindow::putAwayRawLog() {
    if (outerHeight() == 450) {
        setOuterHeight(284);
        ui_->Memlog2->raise();
        ui_->Memlog->hide();
    } else {
        // The operator has dragged the window to some other height: only the height comes back.
        setOuterHeight(450);
    }
}

// --- Outer size ---------------------------------------------------------------------------

QMargins MainWindow::frameMarginsNow() const {
    const QWindow* window = windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QSize MainWindow::outerSize() const {
    const QMargins m = frameMarginsNow();
    return size().grownBy(m);
}

void MainWindow::setOuterSize(int width, int height) {
    const QMargins m = frameMarginsNow();
    pinnedOuter_ = QSize(width, height);
    pinnedMargins_ = m;
    resize(std::max(0, width - m.left() - m.right()), std::max(0, height - m.top() - m.bottom()));
}

void MainWindow::setOuterHeight(int height) {
    setOuterSize(outerSize().width(), height);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    adoptFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    adoptFrame();
}

void MainWindow::adoptFrame() {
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
