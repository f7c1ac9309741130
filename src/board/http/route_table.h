#pragma once
// The board's routes: each a path pattern, the methods it takes, who may use it and what answers
// it. A pattern is literal segments, "{name}" for one segment (a literal ending may follow:
// "{run}.csv"), and a last "*" for whatever follows; paths are compared as received,
// percent-encoded.
//
// The first pattern that fits the path decides, with every route of that same pattern: the one
// that takes the method answers; when none does, the client learns which methods there are
// (405), unless none of those routes would let it in at all. A path that no pattern fits is
// unknown (404).

#include <QByteArray>
#include <vector>

#include "board/http/http_request.h"

namespace sokuho::board {

// Who may use a route.
enum class Access {
    Public,    // anyone
    Ingest,    // the uploader: a loopback peer, or with --ingest-secret any peer under the secret
               // and without a browser's marks
    Operator,  // writes by the board's operator: a peer as for Ingest, from a client without a
               // browser's marks or from the board's own pages
};

// Every method, and requests whose method the routes do not tell apart.
inline constexpr Methods kAnyMethod = Method::AnyKnown;

using Handler = std::function<void(const HttpRequest&, const Reply&)>;

struct Route {
    Methods methods;
    QByteArray pattern;
    Access access = Access::Public;
    Handler handler;

    bool takes(Method method) const;
};

struct RouteMatch {
    const Route* route = nullptr;        // the one to answer; none when the path is unknown or the
                                         // method is taken by none of `samePath`
    std::vector<const Route*> samePath;  // every route of the pattern that fits
    QHash<QByteArray, QString> params;   // by name, percent-decoded
};

class RouteTable {
public:
    void add(Methods methods, QByteArray pattern, Access access, Handler handler);
    RouteMatch find(Method method, const QByteArray& path) const;

private:
    struct Compiled {
        Route route;
        QList<QByteArray> segments;
    };
    std::vector<Compiled> routes_;
};

}  // namespace sokuho::board
