/*
 * Finds the routes for a path among patterns kept in the order they were added. add() splits a
 * pattern at its slashes once, and find() splits the path the same way to compare segment by
 * segment. A RouteMatch points into routes_, so a later add() may leave it dangling when the
 * vector grows.
 */
#include "board/http/route_table.h"

#include <QUrl>

namespace sokuho::board {

namespace {

// Fills `params` from the segments of `path` when it fits the pattern's segments.
bool fits(const QList<QByteArray>& pattern, const QList<QByteArray>& path,
          QHash<QByteArray, QString>& params) {
    const bool rest = !pattern.isEmpty() && pattern.last() == "*";
    const qsizetype fixed = rest ? pattern.size() - 1 : pattern.size();
    if (rest ? path.size() <= fixed : path.size() != fixed) return false;
    for (qsizetype i = 0; i < fixed; ++i) {
        const QByteArray& want = pattern[i];
        const QByteArray& have = path[i];
        const qsizetype close = want.startsWith('{') ? want.indexOf('}') : -1;
        if (close < 0) {
            if (have != want) return false;
            continue;
        }
        // For "{run}.csv" the ending is ".csv", so "r%201.csv" stores "r 1" under "run".
        const QByteArray ending = want.mid(close + 1);
        if (!have.endsWith(ending)) return false;
        params.insert(want.mid(1, close - 1),
                      QUrl::fromPercentEncoding(have.left(have.size() - ending.size())));
    }
    return true;
}

}  // namespace

bool Route::takes(Method method) const {
    return methods == kAnyMethod || methods.testFlag(method);
}

void RouteTable::add(Methods methods, QByteArray pattern, Access access, Handler handler) {
    QList<QByteArray> segments = pattern.split('/');
    routes_.push_back(
        Compiled{Route{methods, std::move(pattern), access, std::move(handler)}, segments});
}

RouteMatch RouteTable::find(Method method, const QByteArray& path) const {
    RouteMatch match;
    const QList<QByteArray> segments = path.split('/');
    const QByteArray* pattern = nullptr;
    for (const Compiled& c : routes_) {
        if (pattern) {
            // Compared as text: "/a/{x}" and "/a/{y}" fit the same paths but count as different
            // patterns.
            if (c.route.pattern != *pattern) continue;
        } else {
            QHash<QByteArray, QString> params;
            if (!fits(c.segments, segments, params)) continue;
            pattern = &c.route.pattern;
            match.params = std::move(params);
        }
        match.samePath.push_back(&c.route);
        if (!match.route && c.route.takes(method)) match.route = &c.route;
    }
    return match;
}

}  // namespace sokuho::board
