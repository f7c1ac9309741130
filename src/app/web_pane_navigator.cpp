#include "app/web_pane_navigator.h"

#include "platform/cp932_text.h"
#include "platform/error.h"
#include "upload/shown_line_cut.h"

void WebPaneNavigator::navigate(const std::string& url) {
    // A megabyte line laid out as text would hold the window for many seconds.
    const QString shown = sokuho::text::toUnicode(sokuho::cutLongLines(url));
    if (pane_) pane_->setPlainText(QStringLiteral("GET %1\n…").arg(shown));
    try {
        inner_.navigate(url);
    } catch (const std::exception& e) {
        if (pane_)
            pane_->setPlainText(
                QStringLiteral("GET %1\n%2").arg(shown, QString::fromUtf8(e.what())));
        throw;
    }
    if (pane_) pane_->setPlainText(QStringLiteral("GET %1\n2xx OK").arg(shown));
}
