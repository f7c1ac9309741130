#pragma once
// The one error type that handlers raise and the general error display shows.

#include <QString>
#include <stdexcept>

namespace sokuho {

class Error : public std::runtime_error {
public:
    // Whether the same request could succeed on another try. A refusal made before a byte left
    // (not an http or https URL, a server address unfit for the wire) fails alike every time,
    // so a caller that retries until it succeeds must offer a way past it instead. Between the
    // two, a failure that a retry passes only once the operator has put something right (a
    // server whose certificate does not verify): its reason must reach him, not only a
    // question whether to retry.
    enum class Retry { MayHelp, Futile, AfterMending };

    explicit Error(const QString& text, Retry retry = Retry::MayHelp)
        : std::runtime_error(text.toStdString()), retry_(retry) {}
    QString text() const { return QString::fromUtf8(what()); }
    bool retryFutile() const { return retry_ == Retry::Futile; }
    bool needsMending() const { return retry_ == Retry::AfterMending; }

private:
    Retry retry_;
};

// The general error display's text: the error's text with a full stop added, unless it is
// empty or already ends in a character not above "." (the platform's rule).
QString errorBoxText(const QString& errorText);

}  // namespace sokuho
