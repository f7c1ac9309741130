#pragma once
// The one error type that handlers raise and the general error display shows.

#include <QString>
#include <stdexcept>

namespace sokuho {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// The general error display's text: the error's text with a full stop added, unless it is
// empty or already ends in a character not above "." (the platform's rule).
QString errorBoxText(const QString& errorText);

}  // namespace sokuho
