// sokuho-board: the results board. Takes what the uploader sends, keeps it, and shows the live
// results on a web page.

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "board/board.h"
#include "board/board_log.h"
#include "board/board_store.h"
#include "board/http/board_options.h"
#include "board/http/board_server.h"
#include "board/http/bounded_tcp_server.h"
#include "board/http/ingest_secret.h"
#include "board/http/open_file_limit.h"
#include "board/http/race_admin.h"
#include "board/http/tls_identity.h"
#include "board/http/venue_addresses.h"
#include "board/race_entries.h"
#include "board/race_title.h"
#include "platform/error.h"

using namespace sokuho;
using namespace sokuho::board;

namespace {

// Exit codes: 2 a bad command line or data folder, 3 no listening on the address.
constexpr int kBadStart = 2;
constexpr int kCannotListen = 3;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
}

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
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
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

}  // namespace

int main(int argc, char* argv[]) {
    // Qt's own event loop rather than GLib's: GLib keeps socket notifiers in a list, and each
    // write to a viewer turns its notifier on and off, so one notice to 2,000 viewers cost the
    // board some 100 ms of CPU and every report waited behind it. Qt's loop keeps them in a hash.
    qputenv("QT_NO_GLIB", "1");
    // The log's lines read as the program's own on stderr, where a service manager keeps them.
    qSetMessagePattern(QStringLiteral("sokuho-board: %{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sokuho-board"));

    const auto parsed = parseBoardOptions(app.arguments().mid(1));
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
    if (!options.race.isEmpty()) {
        try {
            return importEntries(options);
        } catch (const Error& e) {
            logError(e.text());
            return kBadStart;
        }
    }

    // SIGTERM and SIGINT end the event loop, so the store is closed as on any other exit.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return kBadStart;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app,
                     [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    try {
        BoardServerConfig config;
        config.prefix = options.prefix;
        config.names = options.publicNames;
        config.names << hostName(options.address).toLower();
        config.tls = !options.tlsCertificate.isEmpty();
        config.limits.idleTimeoutMs = options.idleTimeoutMs;
        if (options.ingestSecret) config.token = loadOrCreateIngestToken(options.dataDir);

        Board board(openStore(options));
        const long long files = raiseOpenFileLimit();

        const ConnectionBudget budget = budgetWithin(files);
        const QSslConfiguration tls = config.tls
                                          ? loadTlsIdentity(options.tlsCertificate, options.tlsKey)
                                          : QSslConfiguration();
        auto* listener = new BoundedTcpServer(budget, config.limits);
        // Viewers come back all at once after a network blip or a restart; the default queue
        // of 50 connections waiting to be accepted dropped the rest for the kernel to retry
        // seconds later.
        listener->setListenBacklogSize(4096);
        if (config.tls) listener->setTls(tls);
        if (!listener->listen(options.address, options.port)) {
            logError(QStringLiteral("cannot listen on %1: %2")
                         .arg(hostName(options.address) + QLatin1Char(':') +
                                  QString::number(options.port),
                              listener->errorString()));
            delete listener;
            return kCannotListen;
        }
        config.posterAddress = posterAddress(options.publicNames, venueAddresses(options.address),
                                             options.address, listener->serverPort(), config.tls);
        BoardServer server(board, config);
        server.serveOn(listener);  // the HTTP server takes it over

        const QString origin = httpOrigin(options.address, listener->serverPort(), config.tls);
        printLine(QStringLiteral("listening on %1/").arg(origin));
        // Where the secret is, never the secret: what the board prints may end up in a journal
        // that others read.
        if (options.ingestSecret) {
            printLine(QStringLiteral("ingest secret kept in %1 (mode 0600); the uploader's base "
                                     "URL: sokuho-board --show-uploader-url with these options")
                          .arg(QDir(options.dataDir)
                                   .filePath(QString::fromLatin1(kIngestSecretFileName))));
        }
        printLine(QStringLiteral("reports kept in %1").arg(board.store().path()));
        printLine(
            QStringLiteral("open files: %1; connections: up to %2 from this machine, %3 "
                           "from others, %4 from any one address")
                .arg(files < 0 ? QStringLiteral("no limit") : QStringLiteral("up to %1").arg(files))
                .arg(budget.loopback)
                .arg(budget.remoteTotal)
                .arg(budget.perRemoteAddress));
        return app.exec();
    } catch (const Error& e) {
        logError(e.text());
        return kBadStart;
    }
}
