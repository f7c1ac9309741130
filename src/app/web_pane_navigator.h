#pragma once
// Every report URL leaves through the window's one navigator. This one hands it to the real
// navigator and shows the last request and how it ended in the `Web` pane, the place where the
// embedded browser used to show its page.

#include <QPlainTextEdit>
#include <QPointer>

#include "platform/services.h"

class WebPaneNavigator final : public sokuho::Navigator {
public:
    explicit WebPaneNavigator(sokuho::Navigator& inner) : inner_(inner) {}
    void setPane(QPlainTextEdit* pane) { pane_ = pane; }
    void navigate(const std::string& url) override;

private:
    sokuho::Navigator& inner_;
    QPointer<QPlainTextEdit> pane_;
};
