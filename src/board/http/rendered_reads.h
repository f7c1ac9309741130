#pragma once
// The API's answers, rendered once per change of the board and then served from memory: a
// crowd asking for the same standings costs a lookup each, not a ranking and a JSON document
// each. Everything held is let go when the board's state moves on (its last applied request),
// and each answer is rendered again at the first ask after that.

#include <QByteArray>
#include <QHash>
#include <functional>
#include <optional>

#include "board/http/web_files.h"

namespace sokuho::board {

class RenderedReads {
public:
    using Render = std::function<std::optional<WebFile>()>;

    // The answer for `path` as of `version`; `render` makes it when it is not held. Nothing
    // when there is no such answer (which is not held, so unknown paths cannot fill memory).
    std::optional<WebFile> find(const QByteArray& path, long long version, const Render& render);

private:
    long long version_ = -1;
    QHash<QByteArray, WebFile> held_;
};

}  // namespace sokuho::board
