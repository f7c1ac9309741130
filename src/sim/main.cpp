// sokuho-sim: writes a simulated race into a web log file, line by line at a pace, as the timing
// application does during a race, so that the uploader and the board can be rehearsed; and,
// beside it, the race's start list.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <cstdio>

#include "platform/cp932_text.h"
#include "sim/console.h"
#include "sim/race_entries.h"
#include "sim/race_log.h"

using namespace sokuho;
using namespace sokuho::sim;

namespace {

// Never returns, so the checks in main need no branch after a failure. Exit code 2 tells a calling
// script that the run failed; help and a finished run give 0.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "sokuho-sim: %s\n", qPrintable(message));
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first output: the help text, the errors and the log's path all go
    // through stdout or stderr, which this may redirect.
    useParentConsole();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sokuho-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes a simulated race into a web log file as the timing application does."));
    parser.addHelpOption();
    const QCommandLineOption categoryOpt(QStringLiteral("category"),
                                         QStringLiteral("AL (alpine, two runs) or CC "
                                                        "(cross-country, one run). Default AL."),
                                         QStringLiteral("AL|CC"), QStringLiteral("AL"));
    const QCommandLineOption racersOpt(QStringLiteral("racers"),
                                       QStringLiteral("Number of racers (1-300). Default 20."),
                                       QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"),
                                     QStringLiteral("Seed of the race's chances. Default 1."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption baseOpt(
        QStringLiteral("base"),
        QStringLiteral("Base URL of the report server. Default http://127.0.0.1/zefa/"),
        QStringLiteral("URL"), QStringLiteral("http://127.0.0.1/zefa/"));
    const QCommandLineOption raceOpt(
        QStringLiteral("race"),
        QStringLiteral("Race code, 12 characters. Default the category, today and 01."),
        QStringLiteral("CODE"));
    const QCommandLineOption paceOpt(QStringLiteral("pace"),
                                     QStringLiteral("Seconds between two lines. Default 2."),
                                     QStringLiteral("SECONDS"), QStringLiteral("2"));
    const QCommandLineOption fastOpt(QStringLiteral("fast"),
                                     QStringLiteral("Write every line at once."));
    // Read once and used for the help text, the default race code and the default log path, so a
    // run started around midnight cannot mix two days.
    const QDateTime now = QDateTime::currentDateTime();
    // The options are not parsed yet, so the folder shown in the help is the alpine one whatever
    // --category says.
    const QCommandLineOption outOpt(
        QStringLiteral("out"),
        QStringLiteral("The log file. Default demo-HHMMSS.txt in today's Weblog day folder of "
                       "the category, for AL %1")
            .arg(QDir::toNativeSeparators(QFileInfo(defaultLogPath(Category::Alpine, now)).path())),
        QStringLiteral("FILE"));
    parser.addOptions(
        {categoryOpt, racersOpt, seedOpt, baseOpt, raceOpt, paceOpt, fastOpt, outOpt});
    // Help and errors go to the output, never to a message box (Qt's choice on Windows for a
    // program it finds without a console).
    if (!parser.parse(app.arguments())) fail(parser.errorText());
    // parse() only records the help option and does not act on it, so the text is printed here.
    // This stands before the value checks: --help together with --racers 0 still shows the help.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    RaceOptions options;
    // Upper-cased first, so "al" and "cc" are accepted too.
    const QString category = parser.value(categoryOpt).toUpper();
    if (category == QStringLiteral("AL"))
        options.category = Category::Alpine;
    else if (category == QStringLiteral("CC"))
        options.category = Category::CrossCountry;
    else
        fail(QStringLiteral("--category must be AL or CC"));
    // Shared by the number conversions below; each one sets it anew, so it has to be tested before
    // the next conversion.
    bool ok = false;
    options.racers = parser.value(racersOpt).toInt(&ok);
    if (!ok || options.racers < 1 || options.racers > kMostRacers)
        fail(QStringLiteral("--racers must be from 1 to %1").arg(kMostRacers));
    // Text that is no number, or one too large for an unsigned int, clears ok.
    options.seed = parser.value(seedOpt).toUInt(&ok);
    if (!ok) fail(QStringLiteral("--seed must be a number"));
    // With --fast the --pace text is not converted at all, so ok still belongs to the seed here
    // and the range check below has to skip this case.
    const double pace = parser.isSet(fastOpt) ? 0.0 : parser.value(paceOpt).toDouble(&ok);
    if (!parser.isSet(fastOpt) && (!ok || pace < 0 || pace > 3600))
        fail(QStringLiteral("--pace must be from 0 to 3600 seconds"));

    // Converted to CP932 before the checks, so the length of the race code is counted in bytes: a
    // double-byte character takes two of the 12.
    const std::string base = text::fromUnicode(parser.value(baseOpt));
    const std::string race = parser.isSet(raceOpt) ? text::fromUnicode(parser.value(raceOpt))
                                                   : defaultRaceCode(options.category, now.date());
    // The uploader takes exactly 12 bytes after "tcode=" as the race code.
    if (race.size() != 12) fail(QStringLiteral("--race must be 12 characters"));
    // A control character would split a report over two lines or corrupt its request.
    for (const std::string* s : {&base, &race})
        for (const char c : *s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                fail(QStringLiteral("--base and --race must not hold control characters"));

    // A given --out is used as it stands, and a relative one is resolved against the current
    // folder; the category then has no influence on the path.
    const QString path =
        parser.isSet(outOpt) ? parser.value(outOpt) : defaultLogPath(options.category, now);
    // Creates all missing parent folders and also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        fail(QStringLiteral("cannot create the folder of %1").arg(path));
    // Append keeps what an existing log holds: a second run with the same --out adds its lines
    // after the old ones, while the start list beside it is replaced.
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        fail(QStringLiteral("cannot write %1: %2").arg(path, log.errorString()));

    // Whole before the log's path is printed, so whoever reads that line finds the list complete.
    const QString listPath = startListPath(path);
    // Writes to a temporary file that takes the list's name only at commit(), so a failed write
    // leaves an earlier list untouched.
    QSaveFile list(listPath);
    const std::string listBytes = startListCsv(raceEntries(options));
    if (!list.open(QIODevice::WriteOnly) ||
        list.write(listBytes.data(), qint64(listBytes.size())) != qint64(listBytes.size()) ||
        !list.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(listPath, list.errorString()));

    // Built from the same options as the start list, and complete before the first line is
    // written, so the count can be printed up front and the pace affects only the writing.
    const std::vector<std::string> lines = raceLog(options, base, race);
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    std::printf("%s\n",
                qPrintable(QDir::toNativeSeparators(QFileInfo(listPath).absoluteFilePath())));
    std::printf("race %s, %zu lines, one every %g s\n", race.c_str(), lines.size(), pace);
    // Output to a pipe or a file is buffered, so without this a program waiting for the paths
    // could get them only when the run ends.
    std::fflush(stdout);

    for (std::size_t i = 0; i < lines.size(); ++i) {
        // No wait before the first line: 100 lines at a pace of 2 take 99 waits, 198 seconds.
        // Fractions work down to a millisecond, so 0.5 waits 500 ms.
        if (i > 0 && pace > 0) QThread::msleep(static_cast<unsigned long>(pace * 1000));
        if (!appendLogLine(log, lines[i]))
            fail(QStringLiteral("cannot write %1: %2").arg(path, log.errorString()));
    }
    // Reached only after every line was appended; a failed append leaves through fail() without
    // it.
    std::printf("done\n");
    return 0;
}
