// sokuho-board: the results board. Takes what the uploader sends, keeps it, and shows the live
// results on a web page.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <cstdlib>
#include <memory>
#include <optional>

#include "board/board.h"
#include "board/board_log.h"
#include "board/board_store.h"
#include "board/console_greeting.h"
#include "board/console_output.h"
#include "board/data_folder_lock.h"
#include "board/http/board_options.h"
#include "board/http/board_server.h"
#include "board/http/bounded_tcp_server.h"
#include "board/http/ingest_secret.h"
#include "board/http/open_file_limit.h"
#include "board/http/race_admin.h"
#include "board/http/relay.h"
#include "board/http/tls_identity.h"
#include "board/http/venue_addresses.h"
#include "board/quit_on_stop_request.h"
#include "board/race_entries.h"
#include "board/race_title.h"
#include "platform/error.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// Exit codes: 2 a bad command line or data folder, 3 no listening on the address.
constexpr int kBadStart = 2;
constexpr int kCannotListen = 3;

std::unique_ptr<BoardStore> openStore(const BoardOptions& options) {
    if (!options.database) return std::make_unique<BoardStore>(options.dataDir);
    QString password;
    if (!options.databasePasswordFile.isEmpty())
        password = readPasswordFile(options.databasePasswordFile);
    else if (const char* fromEnvironment = std::getenv("PGPASSWORD"))
        password = QString::fromLocal8Bit(fromEnvironment);
    return std::make_unique<BoardStore>(*options.database, password);
}

void printLine(const QString& text) {
    printConsoleLine(text);
}

void printLines(const QStringList& lines) {
    for (const QString& line : lines) printConsoleLine(line);
}

void logError(const QString& text) {
    qCCritical(boardLog, "%s", qUtf8Printable(text));
}

// --race: reads the list and the title whole before storing anything, then stores them in one
// transaction, as PUT would. A board serving the same store shows them at its next commit or,
// sharing a database, at once.
int importEntries(const BoardOptions& options) {
    if (const QString fault = raceCodeFault(options.race); !fault.isEmpty()) {
        logError(fault);
        return kBadStart;
    }
    std::vector<StoredRequest> requests;
    QString done;
    if (!options.startListFile.isEmpty()) {
        QFile file(options.startListFile);
        if (!file.open(QIODevice::ReadOnly)) {
            logError(QStringLiteral("cannot read %1: %2")
                         .arg(options.startListFile, file.errorString()));
            return kBadStart;
        }
        const QByteArray bytes = file.read(qint64(kMostStartListFileBytes) + 1);
        auto read = readStartList(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (const auto* fault = std::get_if<StartListError>(&read)) {
            logError(QStringLiteral("%1: %2").arg(options.startListFile, fault->message()));
            return kBadStart;
        }
        const auto& racers = std::get<std::vector<Racer>>(read);
        auto request = startListRequest(options.race, racers);
        if (const auto* fault = std::get_if<StartListError>(&request)) {
            logError(QStringLiteral("%1: %2").arg(options.startListFile, fault->message()));
            return kBadStart;
        }
        requests.push_back(std::get<StoredRequest>(std::move(request)));
        done = QStringLiteral("%1 racers").arg(racers.size());
    }
    if (options.title) {
        auto title = readRaceTitle(*options.title);
        if (const auto* fault = std::get_if<TitleError>(&title)) {
            logError(QStringLiteral("--title: %1").arg(fault->reason));
            return kBadStart;
        }
        requests.push_back(titleRequest(options.race, std::get<QString>(title)));
        done +=
            (done.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("the title");
    }
    auto store = openStore(options);
    std::vector<StoredRequest*> pointers;
    for (StoredRequest& r : requests) pointers.push_back(&r);
    store->append(pointers);
    printLine(QStringLiteral("stored %1 for race %2 in %3").arg(done, options.race, store->path()));
    return 0;
}

// The address the board's own PC opens it on: loopback when it listens on every address.
QHostAddress addressOnThisPc(const QHostAddress& listening) {
    if (listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4)
        return QHostAddress(QHostAddress::LocalHost);
    if (listening == QHostAddress::AnyIPv6) return QHostAddress(QHostAddress::LocalHostIPv6);
    return listening;
}

GreetingFacts greetingFacts(const BoardOptions& options, quint16 port, bool tls,
                            const QString& dataFolder) {
    const QHostAddress here = addressOnThisPc(options.address);
    const QString onThisPc = pageAddress(hostName(here), port, tls);
    GreetingFacts facts;
    facts.phonePages = phonePageAddresses(venueAddresses(options.address), port, tls);
    facts.servesThisPcOnly = options.address.isLoopback();
    facts.pageOnThisPc = onThisPc;
    facts.operatorPage = onThisPc + QStringLiteral("admin");
    // The uploader on this PC writes from loopback, which needs no secret; from an address of
    // the network it needs the secret's path, which the console never shows.
    facts.uploaderBaseUrl =
        here.isLoopback() || !options.ingestSecret
            ? onThisPc + QString::fromLatin1(options.prefix.mid(1))
            : QStringLiteral("sokuho-board --show-uploader-url で表示します（秘密のパスつき）");
    facts.dataFolder = QDir::toNativeSeparators(dataFolder);
    return facts;
}

// Everything after the console's set-up; the exit code.
int runBoard(const QStringList& arguments) {
    const auto parsed = parseBoardOptions(arguments);
    if (const auto* e = std::get_if<OptionsError>(&parsed)) {
        if (!e->help) {
            logError(e->text);
            return kBadStart;
        }
        printLine(e->text);
        return 0;
    }
    const BoardOptions& options = std::get<BoardOptions>(parsed);
    if (options.showUploaderUrl) {
        try {
            printLine(uploaderBaseUrl(options, readIngestToken(options.dataDir)));
            return 0;
        } catch (const Error& e) {
            logError(e.text());
            return kBadStart;
        }
    }
    // PostgreSQL is the store of boards on Linux servers; a build without Qt's driver for it
    // (the Windows one) says so rather than failing at the first connection.
    if (options.database && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        logError(
            QStringLiteral("--database: this build has no PostgreSQL driver (Qt's QPSQL); "
                           "without --database the board keeps its reports in SQLite"));
        return kBadStart;
    }
    if (!options.race.isEmpty()) {
        try {
            return importEntries(options);
        } catch (const Error& e) {
            logError(e.text());
            return kBadStart;
        }
    }

    // A stop request (SIGTERM, Ctrl+C, the console window's close, the system's shutdown) ends
    // the event loop, so the store is closed as on any other exit; the watch outlives the board.
    std::optional<QuitOnStopRequest> stopRequests;
    try {
        stopRequests.emplace();
    } catch (const Error& e) {
        logError(e.text());
        return kBadStart;
    }

    try {
        BoardServerConfig config;
        config.prefix = options.prefix;
        config.names = options.publicNames;
        config.names << hostName(options.address).toLower();
        config.tls = !options.tlsCertificate.isEmpty();
        config.limits.idleTimeoutMs = options.idleTimeoutMs;
        config.heartbeatMs = options.heartbeatMs;

        // A SQLite store is one board's: a second one on the same folder is refused before it
        // touches anything there.
        std::optional<DataFolderLock> folderLock;
        if (!options.database) {
            try {
                if (!QDir().mkpath(options.dataDir))
                    throw Error(QStringLiteral("cannot make %1").arg(options.dataDir));
                folderLock.emplace(options.dataDir);
            } catch (const DataFolderTaken& e) {
                logError(e.text());
                printLines(secondBoardLines(QDir::toNativeSeparators(e.folder()), e.holder()));
                return kBadStart;
            } catch (const Error& e) {
                logError(e.text());
                printLines(dataFolderUnwritableLines(QDir::toNativeSeparators(options.dataDir)));
                return kBadStart;
            }
        }
        if (options.ingestSecret) config.token = loadOrCreateIngestToken(options.dataDir);

        const long long files = raiseOpenFileLimit();
        const ConnectionBudget budget = budgetWithin(files);
        const QSslConfiguration tls = config.tls
                                          ? loadTlsIdentity(options.tlsCertificate, options.tlsKey)
                                          : QSslConfiguration();
        auto listener = std::make_unique<BoundedTcpServer>(budget, config.limits);
        // Viewers come back all at once after a network blip or a restart; the default queue
        // of 50 connections waiting to be accepted dropped the rest for the kernel to retry
        // seconds later.
        listener->setListenBacklogSize(4096);
        if (config.tls) listener->setTls(tls);
        // Listening before the store is opened: a port that is taken leaves the store as it was.
        if (!listener->listen(options.address, options.port)) {
            logError(QStringLiteral("cannot listen on %1: %2")
                         .arg(hostName(options.address) + QLatin1Char(':') +
                                  QString::number(options.port),
                              listener->errorString()));
            if (listener->serverError() == QAbstractSocket::AddressInUseError)
                printLines(portTakenLines(hostName(options.address), options.port, options.prefix));
            return kCannotListen;
        }

        Board board(openStore(options));
        std::unique_ptr<Relay> relay;
        if (options.relay) {
            relay = std::make_unique<Relay>(board, *options.relay);
            QObject::connect(relay.get(), &Relay::stateChanged, relay.get(), &printLine);
            config.relayStatus = [&relay] { return relay->status(); };
        }
        config.posterAddress = posterAddress(options.publicNames, venueAddresses(options.address),
                                             options.address, listener->serverPort(), config.tls);
        BoardServer server(board, config);
        const quint16 port = listener->serverPort();
        server.serveOn(listener.release());  // the HTTP server takes it over

        const QString origin = httpOrigin(options.address, port, config.tls);
        printLine(QStringLiteral("listening on %1/").arg(origin));
        // Where the secret is, never the secret: what the board prints may end up in a journal
        // that others read.
        if (options.ingestSecret) {
            printLine(QStringLiteral("ingest secret kept in %1 (mode 0600); the uploader's base "
                                     "URL: sokuho-board --show-uploader-url with these options")
                          .arg(QDir(options.dataDir)
                                   .filePath(QString::fromLatin1(kIngestSecretFileName))));
        }
        printLine(QStringLiteral("reports kept in %1")
                      .arg(options.database ? board.store().path()
                                            : QDir::toNativeSeparators(board.store().path())));
        if (relay) printLine(QStringLiteral("relaying to %1").arg(relay->shownAddress()));
        printLine(
            QStringLiteral("open files: %1; connections: up to %2 from this machine, %3 "
                           "from others, %4 from any one address")
                .arg(files < 0 ? QStringLiteral("no limit") : QStringLiteral("up to %1").arg(files))
                .arg(budget.loopback)
                .arg(budget.remoteTotal)
                .arg(budget.perRemoteAddress));
        // For the person at the console (the Start-menu entry's window on Windows): where to
        // look, then one line per report taken.
        printLines(greetingLines(greetingFacts(
            options, port, config.tls,
            options.database ? board.store().path() : QDir(options.dataDir).absolutePath())));
        QObject::connect(&board, &Board::taken, [](const StoredRequest& request) {
            if (!scriptNamed(request.script)) return;  // the operator's, not the uploader's
            printLine(reportTakenLine(QDateTime::fromMSecsSinceEpoch(request.receivedMs).time(),
                                      interpret(request)));
        });
        return QCoreApplication::exec();
    } catch (const Error& e) {
        logError(e.text());
        return kBadStart;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's own event loop rather than GLib's: GLib keeps socket notifiers in a list, and each
    // write to a viewer turns its notifier on and off, so one notice to 2,000 viewers cost the
    // board some 100 ms of CPU and every report waited behind it. Qt's loop keeps them in a hash.
    qputenv("QT_NO_GLIB", "1");
    // The log's lines read as the program's own on stderr, where a service manager keeps them.
    qSetMessagePattern(QStringLiteral("sokuho-board: %{message}"));
    prepareConsole(QStringLiteral("速報ボード"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sokuho-board"));
    const int code = runBoard(QCoreApplication::arguments().mid(1));
    // A window that closed with the program would take the reason with it.
    if (code != 0) holdConsoleBeforeExit();
    return code;
}
