#pragma once
// The command line of sokuho-board:
//   sokuho-board [--listen ADDR:PORT] [--data DIR] [--prefix /zefa/] [--ingest-secret]
//                [--database postgresql://user@host:port/db [--database-password-file FILE]]
//                [--public-name NAME]... [--tls-cert FILE --tls-key FILE] [--idle-timeout SECONDS]
//                [--heartbeat SECONDS]
//                [--relay-to URL [--relay-trust FILE] [--relay-retry MIN-MAX] [--relay-timeout S]]
//   sokuho-board --race CODE [--import-start-list FILE] [--title TEXT] [--data DIR | --database
//   ...]
//   sokuho-board --show-uploader-url [--data DIR] [--listen ...] [--prefix ...] [--public-name
//   ...] [--tls-cert ...]
// The second form stores a race's start list and title and ends, without serving; the third
// prints the uploader's base URL with the ingest secret kept in the data folder, and ends.

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "board/database_address.h"
#include "board/http/relay_settings.h"

namespace sokuho::board {

struct BoardOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = 80;
    QString dataDir;  // $XDG_DATA_HOME/sokuho-board unless given
    QByteArray prefix = "/zefa/";
    bool ingestSecret = false;
    std::optional<DatabaseAddress> database;  // a shared PostgreSQL store instead of SQLite
    QString databasePasswordFile;             // else PGPASSWORD, else none
    QStringList publicNames;                  // lower case, without a port
    QString tlsCertificate;                   // both or neither
    QString tlsKey;
    int idleTimeoutMs = 60'000;
    int heartbeatMs = 30'000;            // 0: the live socket sends no heartbeats
    std::optional<RelaySettings> relay;  // forward every stored request to a public board
    QString race;                        // set: store what follows for it, then end
    QString startListFile;
    std::optional<QString> title;
    bool showUploaderUrl = false;
};

struct OptionsError {
    QString text;
    bool help = false;  // --help or --version: print the text and end well
};

// "127.0.0.1:8080", "[::1]:0", "0.0.0.0:80". Nothing on a bad address or port.
std::optional<std::pair<QHostAddress, quint16>> parseListenAddress(const QString& text);

// The arguments without the program's name.
std::variant<BoardOptions, OptionsError> parseBoardOptions(const QStringList& arguments);

// "http://127.0.0.1:8080" (the port left out when the scheme's own; an IPv6 address in
// brackets); "https://…" when `tls`.
QString httpOrigin(const QHostAddress& address, quint16 port, bool tls = false);

// How a Host header names the address: "127.0.0.1", "[::1]".
QString hostName(const QHostAddress& address);

// The base URL the uploader sends to with the secret `token`: "http://HOST:PORT/zefa/TOKEN/", the
// host being the first public name when there is one, else the listening address.
QString uploaderBaseUrl(const BoardOptions& options, const QByteArray& token);

}  // namespace sokuho::board
