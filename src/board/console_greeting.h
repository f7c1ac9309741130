#pragma once
// What the board's console window tells the person at the venue who started it, in Japanese:
// where the venue's phones open the results, where the operator's page is, where the uploader
// sends, then one line for each report taken; and, when it cannot start, why and what to do.
// Texts only: the program gathers the facts and writes the lines.

#include <QString>
#include <QStringList>
#include <QTime>

#include "board/ingest_report.h"

namespace sokuho::board {

// "http://HOST/", or "http://HOST:PORT/" when the port is not the scheme's own.
QString pageAddress(const QString& host, quint16 port, bool tls = false);

// The page's address on each of `addresses` (the PC's addresses, as text) that a phone on the
// venue's network can open: IPv4 addresses other than loopback ones (127.x.x.x) and 0.0.0.0,
// each once, in the order given. A phone's browser is not given IPv6 literals to type.
QStringList phonePageAddresses(const QStringList& addresses, quint16 port, bool tls = false);

struct GreetingFacts {
    QStringList phonePages;  // phonePageAddresses(); empty when the board serves this PC only
    bool servesThisPcOnly = false;  // listening on a loopback address
    QString pageOnThisPc;           // the page's address opened on the board's own PC
    QString operatorPage;           // the operator's page, opened on the board's own PC
    QString uploaderBaseUrl;        // what the uploader's settings name as its base URL
    QString dataFolder;             // where the reports are kept, as the system writes paths
};

// The lines shown once the board serves, before the first report.
QStringList greetingLines(const GreetingFacts& facts);

// One report just taken: "10:03:15 GS1 1本目 ゼッケン 23 ゴール 1:02.62". What came from the
// network is shown on one line without control characters (a terminal would act on them).
QString reportTakenLine(QTime receivedAt, const Report& report);

// The board could not listen because another program holds the port: says so and how to start
// on another (`host` as --listen takes it, "0.0.0.0").
QStringList portTakenLines(const QString& host, quint16 port, const QByteArray& prefix);

// Another board (process `holder`, 0 when not known) serves the data folder.
QStringList secondBoardLines(const QString& dataFolder, qint64 holder);

// The data folder cannot be made or written.
QStringList dataFolderUnwritableLines(const QString& dataFolder);

}  // namespace sokuho::board
