#pragma once
// Every report URL leaves through the window's one navigator. This one hands it to the real
// navigator and shows the last navigation's requests (redirects included) and how it ended in
// the `Web` pane, the place where the embedded browser used to show its page.

#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>

#include "platform/services.h"

class WebPaneNavigator final : public sokuho::Navigator {
public:
    explicit WebPaneNavigator(sokuho::Navigator& inner);
    ~WebPaneNavigator() override;
    void setPane(QPlainTextEdit* pane) { pane_ = pane; }
    void navigate(const std::string& url) override;
    void setTrustedCertificateFile(const QString& localPath) override {
        inner_.setTrustedCertificateFile(localPath);
    }

private:
    void show(const QString& outcome);

    sokuho::Navigator& inner_;
    QPointer<QPlainTextEdit> pane_;
    QStringList lines_;  // the requests of the navigation under way
};
