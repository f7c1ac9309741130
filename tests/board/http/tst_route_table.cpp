// The route table on its own: which route a method and a path reach, what the {names} stand
// for, and when a path is known but not for that method (405) or not known at all (404).

#include <QtTest>

#include "board/http/route_table.h"

using namespace sokuho::board;

namespace {

using enum Method;

RouteTable table() {
    RouteTable t;
    // The handlers do nothing because find() is only asked which route it picks; no row ever runs
    // one.
    const Handler none = [](const HttpRequest&, const Reply&) {};
    t.add(Get, "/zefa/pravelon.php", Access::Ingest, none);
    t.add(Post, "/zefa/KivratTextMSG.php", Access::Ingest, none);
    t.add(kAnyMethod, "/zefa/*", Access::Ingest, none);
    // Stands ahead of the plain {run} route, whose name could otherwise take the whole segment
    // "1.csv". The row that expects run=1 rather than run=1.csv guards this.
    t.add(Get, "/api/races/{race}/runs/{run}.csv", Access::Public, none);
    t.add(Get, "/api/races/{race}/runs/{run}", Access::Public, none);
    t.add(Get, "/api/races/{race}", Access::Public, none);
    t.add(Put, "/api/races/{race}", Access::Ingest, none);
    t.add(Get, "/api/*", Access::Public, none);
    t.add(kAnyMethod, "/live", Access::Public, none);
    t.add(Get, "/", Access::Public, none);
    return t;
}

}  // namespace

class TstRouteTable : public QObject {
    Q_OBJECT
private slots:
    void findsTheRoute_data();
    void findsTheRoute();
};

// Qt Test pairs this with findsTheRoute() by the _data suffix and runs that test once per row, so
// the column names and types here must match its QFETCH lines.
void TstRouteTable::findsTheRoute_data() {
    QTest::addColumn<Method>("method");
    QTest::addColumn<QByteArray>("path");
    // The pattern that answers, "405 <patterns of the path>" or "404".
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("params");

    QTest::newRow("literal") << Get << QByteArray("/zefa/pravelon.php") << "/zefa/pravelon.php"
                             << "";
    QTest::newRow("known path, other method: 405, not the catch-all after it")
        << Post << QByteArray("/zefa/pravelon.php") << "405 /zefa/pravelon.php"
        << "";
    QTest::newRow("the rest after a prefix") << Get << QByteArray("/zefa/nothing.php") << "/zefa/*"
                                             << "";
    QTest::newRow("the rest may be empty") << Get << QByteArray("/zefa/") << "/zefa/*"
                                           << "";
    QTest::newRow("but the prefix needs its slash") << Get << QByteArray("/zefa") << "404"
                                                    << "";
    QTest::newRow("the rest over several segments")
        << Post << QByteArray("/zefa/a/b/pravelon.php") << "/zefa/*"
        << "";
    QTest::newRow("segments, percent-decoded")
        << Get << QByteArray("/api/races/AL%202026/runs/2") << "/api/races/{race}/runs/{run}"
        << "race=AL 2026 run=2";
    QTest::newRow("a literal ending after a name")
        << Get << QByteArray("/api/races/AL/runs/1.csv") << "/api/races/{race}/runs/{run}.csv"
        << "race=AL run=1";
    QTest::newRow("an empty segment is a value")
        << Get << QByteArray("/api/races//runs/1") << "/api/races/{race}/runs/{run}"
        << "race= run=1";
    // The trailing slash adds an empty sixth segment, and {run} covers one segment only, so the
    // path falls through to the catch-all, which fills no names.
    QTest::newRow("one segment too many") << Get << QByteArray("/api/races/AL/runs/1/") << "/api/*"
                                          << "";
    // GET and PUT share this pattern text, so the expected value carries a " PUT" suffix to tell
    // which of the two routes answered.
    QTest::newRow("same pattern, the route of the method")
        << Put << QByteArray("/api/races/AL") << "/api/races/{race} PUT"
        << "race=AL";
    // The pattern appears twice because the GET and the PUT route both fit the path and both
    // refuse DELETE. The names are filled on a 405 too, hence race=AL.
    QTest::newRow("same pattern, neither method")
        << Delete << QByteArray("/api/races/AL") << "405 /api/races/{race} /api/races/{race}"
        << "race=AL";
    QTest::newRow("any method, unknown ones too") << Unknown << QByteArray("/live") << "/live"
                                                  << "";
    QTest::newRow("an unknown method is no GET") << Unknown << QByteArray("/") << "405 /"
                                                 << "";
    // Only the values of names are decoded. The literal text is matched against the raw bytes, so
    // %2E misses pravelon.php and the any-method catch-all answers instead of the literal route.
    QTest::newRow("compared as received: an escaped dot is no dot")
        << Get << QByteArray("/zefa/pravelon%2Ephp") << "/zefa/*"
        << "";
    QTest::newRow("unknown path") << Get << QByteArray("/index.html") << "404"
                                  << "";
}

void TstRouteTable::findsTheRoute() {
    QFETCH(Method, method);
    QFETCH(QByteArray, path);
    QFETCH(QString, found);
    QFETCH(QString, params);
    const RouteTable t = table();
    const RouteMatch match = t.find(method, path);
    QString seen;
    // The outcome is flattened to one string so that a single column can express all three cases.
    // samePath counts only when no route was found, and 404 needs both to be empty.
    if (match.route) {
        seen = QString::fromLatin1(match.route->pattern);
        if (match.route->methods == Put) seen += QStringLiteral(" PUT");
    } else if (!match.samePath.empty()) {
        seen = QStringLiteral("405");
        for (const Route* r : match.samePath) seen += ' ' + QString::fromLatin1(r->pattern);
    } else {
        seen = QStringLiteral("404");
    }
    QCOMPARE(seen, found);
    QStringList named;
    for (auto it = match.params.constBegin(); it != match.params.constEnd(); ++it)
        named << QString::fromLatin1(it.key()) + '=' + it.value();
    // Sorted so that the expected text does not depend on the iteration order of the container:
    // race comes before run.
    named.sort();
    QCOMPARE(named.join(' '), params);
}

QTEST_GUILESS_MAIN(TstRouteTable)
#include "tst_route_table.moc"
