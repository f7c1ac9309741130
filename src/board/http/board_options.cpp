/*
 * Turns the command line into a BoardOptions, or into an OptionsError with the text to print, and
 * builds the URLs that name the board. parseBoardOptions declares the options, parses once, then
 * checks them group by group and returns at the first fault, so options come back only when the
 * whole line passed. What is not given keeps the struct's own default, except the data folder,
 * which is looked up. uploaderBaseUrl relies on the prefix and public names as normalised here,
 * and shares origin() with httpOrigin.
 */
#include "board/http/board_options.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

#include "board/default_data_folder.h"
#include "platform/ascii.h"

namespace sokuho::board {

namespace {

// A time given in seconds, from `least` to `most` (whole seconds unless `fractions`), in
// milliseconds; nothing when the text is not such a time.
std::optional<int> millisecondsOf(const QString& text, double least, double most,
                                  bool fractions = false) {
    bool ok = false;
    // Without `fractions` the text goes through toInt, so "1.5" is refused rather than rounded.
    // With it, "0.5" becomes 500 ms.
    const double seconds = fractions ? text.toDouble(&ok) : double(text.toInt(&ok));
    if (!ok || seconds < least || seconds > most) return std::nullopt;
    // The callers' highest bound is 3600 seconds, or 3,600,000 ms, which fits an int; a much
    // larger `most` could overflow here.
    return int(seconds * 1000);
}

}  // namespace

std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text) {
    // The last colon separates the port, since an IPv6 address has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080".
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // -1 means there is no colon at all, 0 that the host before it is empty; both are refused.
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon);
    // QHostAddress wants an IPv6 address without its brackets.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // Checked while still a uint: cast first, 65536 would wrap to port 0. Port 0 itself is let
    // through.
    if (!ok || port > 65535) return std::nullopt;
    // setAddress reads numeric addresses only and looks up no names, so this one name is replaced
    // by hand.
    if (host == QLatin1String("localhost")) host = QStringLiteral("127.0.0.1");
    QHostAddress address;
    if (!address.setAddress(host)) return std::nullopt;
    return std::make_pair(address, quint16(port));
}

std::variant<BoardOptions, OptionsError> parseBoardOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Live results board: takes the uploader's reports and shows them on a web page."));
    // Help is an ordinary option here, so that its text goes back to the caller as a result
    // instead of being printed by the parser.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    // The defaults named in these descriptions are only text. The ones that take effect are set
    // elsewhere, such as in BoardOptions, and both must be changed together.
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address and port to listen on (default 127.0.0.1:80)."),
        QStringLiteral("ADDR:PORT"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral("Data folder (default $XDG_DATA_HOME/sokuho-board)."),
        QStringLiteral("DIR"));
    const QCommandLineOption prefix(
        QStringLiteral("prefix"),
        QStringLiteral("Path of the uploader's scripts (default /zefa/)."), QStringLiteral("PATH"));
    const QCommandLineOption secret(
        QStringLiteral("ingest-secret"),
        QStringLiteral("Take reports from any address, but only under a secret path."));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Keep the reports in a PostgreSQL database shared with other boards "
                       "(password from PGPASSWORD or --database-password-file)."),
        QStringLiteral("postgresql://USER@HOST:PORT/DB"));
    const QCommandLineOption passwordFile(
        QStringLiteral("database-password-file"),
        QStringLiteral("File holding the database password (mode 600)."), QStringLiteral("FILE"));
    const QCommandLineOption publicName(
        QStringLiteral("public-name"),
        QStringLiteral("A host name the board is reached by (repeatable); requests naming any "
                       "other host are refused."),
        QStringLiteral("NAME"));
    const QCommandLineOption tlsCert(QStringLiteral("tls-cert"),
                                     QStringLiteral("Serve HTTPS: the certificate chain (PEM)."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(QStringLiteral("tls-key"),
                                    QStringLiteral("Serve HTTPS: the private key (PEM, mode 600)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption idle(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Close a keep-alive connection idle this long (default 60 s)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption heartbeat(
        QStringLiteral("heartbeat"),
        QStringLiteral("Ping every live page this often and drop one that does not answer by the "
                       "next ping (default 30 s; 0: never)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption relayTo(
        QStringLiteral("relay-to"),
        QStringLiteral("Forward every stored request to the public board with this uploader base "
                       "URL (with its secret)."),
        QStringLiteral("URL"));
    const QCommandLineOption relayTrust(
        QStringLiteral("relay-trust"),
        QStringLiteral("A PEM certificate the relay trusts besides the system's store."),
        QStringLiteral("FILE"));
    const QCommandLineOption relayRetry(
        QStringLiteral("relay-retry"),
        QStringLiteral("The relay's wait between tries, doubling (default 0.5-30 seconds)."),
        QStringLiteral("MIN-MAX"));
    const QCommandLineOption relayTimeout(
        QStringLiteral("relay-timeout"),
        QStringLiteral("How long the relay waits for one answer (default 10 seconds)."),
        QStringLiteral("SECONDS"));
    const QCommandLineOption race(
        QStringLiteral("race"),
        QStringLiteral("Store the start list and title that follow for this race, and end."),
        QStringLiteral("CODE"));
    const QCommandLineOption startList(
        QStringLiteral("import-start-list"),
        QStringLiteral("Start list CSV (UTF-8 or CP932) of the race given by --race."),
        QStringLiteral("FILE"));
    const QCommandLineOption title(QStringLiteral("title"),
                                   QStringLiteral("Title of the race given by --race."),
                                   QStringLiteral("TEXT"));
    const QCommandLineOption showUrl(
        QStringLiteral("show-uploader-url"),
        QStringLiteral("Print the uploader's base URL with the ingest secret kept in the data "
                       "folder (give the options the board serves with), and end."));
    // An option missing from this list is unknown to parse(), which then fails when it is given.
    parser.addOptions({help,         listen,       data,       prefix,     secret,
                       database,     passwordFile, publicName, tlsCert,    tlsKey,
                       idle,         heartbeat,    relayTo,    relayTrust, relayRetry,
                       relayTimeout, race,         startList,  title,      showUrl});
    // parse() takes the first element for the program's name, so one is put in front; otherwise
    // the first real argument would be skipped. Unlike process(), it reports a fault by its return
    // value and does not end the program.
    if (!parser.parse(QStringList{QStringLiteral("sokuho-board")} + arguments))
        return OptionsError{parser.errorText()};
    // Asked before the checks below, so --help works beside options that would be refused. An
    // unknown option still fails first, in parse().
    if (parser.isSet(help)) return OptionsError{parser.helpText(), true};
    if (!parser.positionalArguments().isEmpty())
        return OptionsError{
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first())};

    BoardOptions options;
    if (parser.isSet(listen)) {
        const auto where = parseListenAddress(parser.value(listen));
        if (!where)
            return OptionsError{
                QStringLiteral("--listen wants ADDR:PORT, not %1").arg(parser.value(listen))};
        options.address = where->first;
        options.port = where->second;
    }
    options.dataDir = parser.isSet(data) ? parser.value(data) : defaultDataFolder();
    if (parser.isSet(prefix)) {
        // Letters beyond ASCII become bytes that the check below refuses. The slashes are added
        // first, so "zefa" ends as "/zefa/" and an empty value as "/".
        QByteArray p = parser.value(prefix).toUtf8();
        if (!p.startsWith('/')) p.prepend('/');
        if (!p.endsWith('/')) p.append('/');
        // The prefix is compared with the encoded request path, so it may hold only what a
        // path carries as it is; and it must leave the page, the API and /live alone.
        for (const char c : p) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               ascii::isDigit(c) || c == '/' || c == '-' || c == '_' || c == '.';
            if (!plain)
                return OptionsError{
                    QStringLiteral("--prefix may hold letters, digits and - _ . / only")};
        }
        // With a slash at both ends, whole segments can be compared: "api" has become "/api/" and
        // ".." has become "/../", both refused, while "/apiary/" passes. Dot segments are refused
        // because clients resolve them before sending, so such a prefix would not arrive as
        // written.
        if (p == "/" || p.startsWith("/api/") || p == "/live/" || p.contains("//") ||
            p.contains("/./") || p.contains("/../"))
            return OptionsError{QStringLiteral("--prefix %1 would hide the page or the API")
                                    .arg(QString::fromUtf8(p))};
        options.prefix = p;
    }
    options.ingestSecret = parser.isSet(secret);
    if (parser.isSet(database)) {
        const auto address = parseDatabaseAddress(parser.value(database));
        if (const auto* e = std::get_if<DatabaseAddressError>(&address))
            return OptionsError{e->text};
        options.database = std::get<DatabaseAddress>(address);
    }
    if (parser.isSet(passwordFile)) {
        // Depends on --database having been read above; the order on the command line does not
        // matter.
        if (!options.database)
            return OptionsError{QStringLiteral("--database-password-file wants --database")};
        options.databasePasswordFile = parser.value(passwordFile);
    }
    for (const QString& name : parser.values(publicName)) {
        // Kept in lower case because host names are compared without regard to case. The order
        // given is kept too, as uploaderBaseUrl uses the first name.
        const QString lower = name.toLower();
        // all_of holds for an empty text, so emptiness needs its own test. A colon is not among
        // the characters taken, which is how "board.example:443" is refused.
        const bool plain = !lower.isEmpty() && std::all_of(lower.begin(), lower.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() ||
                   c == QLatin1Char('-') || c == QLatin1Char('.');
        });
        if (!plain)
            return OptionsError{
                QStringLiteral("--public-name wants a host name without a port, not %1").arg(name)};
        options.publicNames << lower;
    }
    // Unequal means that just one of the two was given.
    if (parser.isSet(tlsCert) != parser.isSet(tlsKey))
        return OptionsError{QStringLiteral("--tls-cert and --tls-key go together")};
    // value() is empty for an option not given, and an empty certificate is what uploaderBaseUrl
    // takes to mean plain HTTP.
    options.tlsCertificate = parser.value(tlsCert);
    options.tlsKey = parser.value(tlsKey);
    if (parser.isSet(idle)) {
        // "90" gives 90,000 ms. Zero is refused here, unlike for the heartbeat below, where it
        // switches the heartbeats off.
        const auto ms = millisecondsOf(parser.value(idle), 1, 3600);
        if (!ms) return OptionsError{QStringLiteral("--idle-timeout wants 1 to 3600 seconds")};
        options.idleTimeoutMs = *ms;
    }
    if (parser.isSet(heartbeat)) {
        const auto ms = millisecondsOf(parser.value(heartbeat), 0, 3600);
        if (!ms) return OptionsError{QStringLiteral("--heartbeat wants 0 to 3600 seconds")};
        options.heartbeatMs = *ms;
    }
    if (parser.isSet(relayTo)) {
        // Filled in locally and put into the options only at the end, so `relay` is set just when
        // every part of it has passed.
        RelaySettings relay;
        // Strict mode makes a malformed URL invalid instead of quietly correcting it, leaving the
        // fault for relayAddressFault to report.
        relay.to = QUrl(parser.value(relayTo), QUrl::StrictMode);
        if (const QString fault = relayAddressFault(relay.to); !fault.isEmpty())
            return OptionsError{fault};
        relay.trustFile = parser.value(relayTrust);
        if (parser.isSet(relayRetry)) {
            // "0.5-30" gives 500 and 30,000 ms. A negative bound brings a dash of its own and so a
            // third piece, which the size check refuses.
            const QStringList bounds = parser.value(relayRetry).split(QLatin1Char('-'));
            const auto min = millisecondsOf(bounds.value(0), 0.01, 3600, true);
            // value(1) is an empty text when there is no dash, which is no number, so reading it
            // before the size check does no harm.
            const auto max = millisecondsOf(bounds.value(1), 0.01, 3600, true);
            // Equal bounds are allowed.
            if (bounds.size() != 2 || !min || !max || *max < *min)
                return OptionsError{
                    QStringLiteral("--relay-retry wants MIN-MAX seconds, 0.01 to 3600")};
            relay.retryMinMs = *min;
            relay.retryMaxMs = *max;
        }
        if (parser.isSet(relayTimeout)) {
            const auto ms = millisecondsOf(parser.value(relayTimeout), 0.1, 600, true);
            if (!ms)
                return OptionsError{QStringLiteral("--relay-timeout wants 0.1 to 600 seconds")};
            relay.timeoutMs = *ms;
        }
        options.relay = relay;
    } else if (parser.isSet(relayTrust) || parser.isSet(relayRetry) || parser.isSet(relayTimeout)) {
        return OptionsError{
            QStringLiteral("--relay-trust, --relay-retry and --relay-timeout want "
                           "--relay-to")};
    }
    // An empty file name counts as none in the checks below, whereas an empty title still counts
    // as given, because `title` is an optional.
    if (parser.isSet(startList)) options.startListFile = parser.value(startList);
    if (parser.isSet(title)) options.title = parser.value(title);
    options.showUploaderUrl = parser.isSet(showUrl);
    // Only --race needs naming here: a start list or title without it is refused further down in
    // any case.
    if (options.showUploaderUrl && parser.isSet(race))
        return OptionsError{QStringLiteral("--show-uploader-url and --race go alone")};
    if (parser.isSet(race)) {
        options.race = parser.value(race);
        // Either one is enough; a race with neither would leave nothing to store.
        if (options.startListFile.isEmpty() && !options.title)
            return OptionsError{QStringLiteral("--race wants --import-start-list or --title")};
    } else if (!options.startListFile.isEmpty() || options.title) {
        return OptionsError{QStringLiteral("--import-start-list and --title want --race")};
    }
    return options;
}

// The brackets keep the address's own colons apart from the one before a port, as origin() appends
// the port directly.
QString hostName(const QHostAddress& address) {
    const QString host = address.toString();
    return address.protocol() == QAbstractSocket::IPv6Protocol
               ? QLatin1Char('[') + host + QLatin1Char(']')
               : host;
}

namespace {

QString origin(const QString& host, quint16 port, bool tls) {
    const quint16 schemePort = tls ? 443 : 80;
    return (tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           (port == schemePort ? QString() : QLatin1Char(':') + QString::number(port));
}

}  // namespace

QString httpOrigin(const QHostAddress& address, quint16 port, bool tls) {
    return origin(hostName(address), port, tls);
}

QString uploaderBaseUrl(const BoardOptions& options, const QByteArray& token) {
    const QString host =
        options.publicNames.isEmpty() ? hostName(options.address) : options.publicNames.first();
    return origin(host, options.port, !options.tlsCertificate.isEmpty()) +
           QString::fromUtf8(options.prefix) + QString::fromLatin1(token) + QLatin1Char('/');
}

}  // namespace sokuho::board
