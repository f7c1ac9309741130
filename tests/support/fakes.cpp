/*
 * Plays back what a test has set up and keeps a record of the calls. The hooks of questions,
 * navigations and posts run before the answer is taken or the failure decided, so a hook can still
 * change the outcome of the call it interrupts.
 */
#include "support/fakes.h"

#include <QCoreApplication>
#include <utility>

#include "platform/error.h"

namespace sokuho::test {

void VirtualWaiter::wait(int ms) {
    waits.push_back(ms);
    elapsedMs += ms;
    if (clock_) clock_->advance(ms);
}

void VirtualWaiter::pumpEvents() {
    waits.push_back(-1);
    if (processQtEvents) QCoreApplication::processEvents();
    if (onPump) onPump();
}

bool FakeDialogs::askYesNo(const QString& text, const QString& caption, bool yesIsDefault) {
    questions << text;
    captions << caption;
    yesDefaults << yesIsDefault;
    if (onAsk) onAsk();
    if (yesNoAnswers.empty()) return false;
    const bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
}

std::optional<QString> FakeDialogs::openFile(const QString& initialFolder) {
    openFolders << initialFolder;
    if (fileAnswers.empty()) return std::nullopt;
    const QString answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (answer.isNull()) return std::nullopt;
    return answer;
}

void FakeNavigator::navigate(const std::string& url) {
    urls.push_back(url);
    if (onNavigate) onNavigate(url);
    // With failNext at 2, two calls throw and the third goes on to failWhen; urls already holds
    // the failed ones.
    if (failNext > 0) {
        --failNext;
        throw Error(QStringLiteral("connection refused"));
    }
    if (failWhen && failWhen(url)) throw Error(QStringLiteral("connection refused"));
    sent.push_back(url);
}

void FakePoster::post(const std::string& url, const std::string& boundary,
                      const std::string& body) {
    // Emptied before it runs, so the hook fires once and a post made from inside it doesn't start
    // it again.
    if (onPost) std::exchange(onPost, nullptr)();
    if (failNext > 0) {
        --failNext;
        throw Error(QStringLiteral("connection refused"));
    }
    posts.push_back({url, boundary, body});
}

}  // namespace sokuho::test
