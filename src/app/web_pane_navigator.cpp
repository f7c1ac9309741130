#include "app/web_pane_navigator.h"

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "upload/shown_line_cut.h"

WebPaneNavigator::WebPaneNavigator(sokuho::Navigator& inner) : inner_(inner) {
    // Each redirect followed is a request of its own, so the pane shows each one.
    inner_.setRedirectObserver([this](int status, const std::string& url) {
        lines_ << QStringLiteral("HTTP %1 → GET %2").arg(status).arg(sokuho::text::toUnicode(url));
        show(QStringLiteral("…"));
    });
}

WebPaneNavigator::~WebPaneNavigator() {
    inner_.setRedirectObserver({});
}

void WebPaneNavigator::show(const QString& outcome) {
    if (pane_) pane_->setPlainText(lines_.join(QLatin1Char('\n')) + QLatin1Char('\n') + outcome);
}

void WebPaneNavigator::navigate(const std::string& url) {
    // A megabyte line laid out as text would hold the window for many seconds.
    lines_ = QStringList{
        QStringLiteral("GET %1").arg(sokuho::text::toUnicode(sokuho::cutLongLines(url)))};
    show(QStringLiteral("…"));
    try {
        inner_.navigate(url);
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
        throw;
    }
    show(QStringLiteral("2xx OK"));
}
