// The page's files below the prefix that names their set ("/v/<digest>/"), in-process: the pages
// name what they load by it and nothing else, every such name answers with the file's bytes and
// a year's caching, the plain names stay with their revalidation, and the prefix follows the
// files' bytes and nothing else.

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>

#include "board/board.h"
#include "board/http/board_routes.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

using enum Method;

using Files = std::map<QString, QByteArray>;

const QByteArray kIndex =
    "<!doctype html>\n"
    "<link rel=\"icon\" href=\"/icon.svg\">\n"
    "<link rel=\"stylesheet\" href=\"style.css\">\n"
    "<link rel=\"modulepreload\" href=\"./render.js\">\n"
    "<script type=\"module\" src='app.js'></script>\n"
    "<a href=\"admin.html\">運営</a> <a href=\"?screen=1\">大型画面</a> <a href=\"#\">CSV</a>\n"
    "<link rel=\"serviceworker\" href=\"sw.js\">\n"
    "<img src=\"missing.png\"> <a href=\"api/races\">races</a>\n"
    "<p>the text href=\"app.js\" is no attribute's</p>\n";

const QByteArray kAdmin =
    "<!doctype html>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"
    "<script type=\"module\" src=\"/admin.js\"></script>\n";

Files pageFiles() {
    return {{"index.html", kIndex},
            {"admin.html", kAdmin},
            {"app.js", "import './render.js';\n"},
            {"render.js", "export const x = 1;\n"},
            {"admin.js", "// the operator's page\n"},
            {"style.css", "body { margin: 0 }\n"},
            {"icon.svg", "<svg/>"},
            {"sw.js", "// the service worker\n"}};
}

// A board whose page is these files, and its routes.
class Rig {
public:
    explicit Rig(const Files& files) {
        const QString web = dir_.filePath(QStringLiteral("web"));
        QDir().mkpath(web);
        for (const auto& [name, bytes] : files) {
            QFile file(web + '/' + name);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        board_ = std::make_unique<Board>(
            std::make_unique<BoardStore>(dir_.filePath(QStringLiteral("data"))));
        BoardServerConfig config;
        config.webRoot = web;
        routes_ = std::make_unique<BoardRoutes>(*board_, config);
    }

    Answer get(const QByteArray& path, const Headers& headers = {}) {
        HttpRequest r;
        r.method = Get;
        r.path = path;
        r.peer = QHostAddress(QStringLiteral("127.0.0.1"));
        r.headers = headers;
        std::optional<Answer> answer;
        routes_->answer(std::move(r), [&](const Answer& a) { answer = a; });
        return answer.value_or(Answer{});
    }

    // The prefix the page names its files by, "/v/<digest>/".
    QByteArray prefix() {
        static const QRegularExpression versioned(QStringLiteral("\"(v/[0-9a-f]+/)style.css\""));
        return '/' + versioned.match(QString::fromUtf8(get("/").body)).captured(1).toLatin1();
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Board> board_;
    std::unique_ptr<BoardRoutes> routes_;
};

QByteArray headerOf(const Answer& answer, QByteArrayView name) {
    for (const auto& [key, value] : answer.headers)
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    return {};
}

const QByteArray kForAYear = "public, max-age=31536000, immutable";

}  // namespace

class TstPageVersions : public QObject {
    Q_OBJECT
private slots:
    void thePagesNameTheirFilesByThePrefix();
    void everyFileAnswersBelowThePrefix_data();
    void everyFileAnswersBelowThePrefix();
    void thePrefixFollowsTheFiles();
};

void TstPageVersions::thePagesNameTheirFilesByThePrefix() {
    Rig rig(pageFiles());
    const QByteArray p = rig.prefix();
    QVERIFY2(QRegularExpression(QStringLiteral("^/v/[0-9a-f]{16}/$"))
                 .match(QString::fromLatin1(p))
                 .hasMatch(),
             p.constData());
    const QByteArray relative = p.mid(1);
    QByteArray want = kIndex;
    want.replace("\"/icon.svg\"", "\"" + p + "icon.svg\"")
        .replace("\"style.css\"", "\"" + relative + "style.css\"")
        .replace("\"./render.js\"", "\"" + relative + "render.js\"")
        .replace("'app.js'", "'" + relative + "app.js'");
    // Each way of being served: the pages' own names are not below the prefix, and the rest of
    // the text is as it was.
    for (const QByteArray& path : {QByteArray("/"), QByteArray("/index.html"), p + "index.html"})
        QCOMPARE(rig.get(path).body, want);
    QByteArray admin = kAdmin;
    admin.replace("\"/style.css\"", "\"" + p + "style.css\"")
        .replace("\"/admin.js\"", "\"" + p + "admin.js\"");
    QCOMPARE(rig.get("/admin").body, admin);
}

void TstPageVersions::everyFileAnswersBelowThePrefix_data() {
    QTest::addColumn<QString>("name");
    for (const auto& [name, bytes] : pageFiles())
        if (!name.endsWith(QLatin1String(".html"))) QTest::newRow(qPrintable(name)) << name;
}

void TstPageVersions::everyFileAnswersBelowThePrefix() {
    QFETCH(QString, name);
    Rig rig(pageFiles());
    const QByteArray p = rig.prefix();
    const Answer plain = rig.get('/' + name.toLatin1());
    const Answer kept = rig.get(p + name.toLatin1());
    QCOMPARE(int(plain.status), 200);
    QCOMPARE(int(kept.status), 200);
    QCOMPARE(kept.body, pageFiles().at(name));
    QCOMPARE(kept.body, plain.body);
    QCOMPARE(kept.contentType, plain.contentType);
    QCOMPARE(headerOf(plain, "Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(headerOf(kept, "Cache-Control"), kForAYear);
    // A browser that revalidates all the same (a reload) learns it holds the file.
    const Answer again = rig.get(p + name.toLatin1(), {{"If-None-Match", headerOf(kept, "ETag")}});
    QCOMPARE(int(again.status), 304);
    QCOMPARE(headerOf(again, "Cache-Control"), kForAYear);
    // Another set's prefix, or the prefix alone, is no file.
    QCOMPARE(int(rig.get("/v/0123456789abcdef/" + name.toLatin1()).status), 404);
    QCOMPARE(int(rig.get(p).status), 404);
}

void TstPageVersions::thePrefixFollowsTheFiles() {
    Rig first(pageFiles());
    Rig same(pageFiles());
    QCOMPARE(same.prefix(), first.prefix());
    Files changed = pageFiles();
    changed["render.js"] = "export const x = 2;\n";  // one module, which no page names itself
    Rig other(changed);
    QVERIFY(other.prefix() != first.prefix());
    // So the page changes too, and its revalidation brings the new one.
    const QByteArray tag = headerOf(first.get("/"), "ETag");
    QCOMPARE(int(other.get("/", {{"If-None-Match", tag}}).status), 200);
    // A name and bytes that only add up to the same text are another set.
    Files moved = pageFiles();
    moved.erase("icon.svg");
    moved["icon.sv"] = "g<svg/>";
    QVERIFY(Rig(moved).prefix() != first.prefix());
}

QTEST_GUILESS_MAIN(TstPageVersions)
#include "tst_page_versions.moc"
