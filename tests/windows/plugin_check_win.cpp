// Checks an installed Windows package's Qt plug-ins against what the programs ask Qt for at run
// time. Qt loads a plug-in by name only when it is first needed (the TLS backend at the first
// https send), so no import table shows one missing: the package's DLL check cannot see it.
// Under Wine, with the package's folder as the only place for DLLs and plug-ins:
//   plugin_check.exe INSTALL_FOLDER
// Prints what each shipped plug-in answers to; exits 1 when a plug-in asked for is missing or
// does not load, or one is shipped that nothing asks for.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPluginLoader>
#include <QSet>
#include <QSslSocket>
#include <cstdio>

namespace {

// What the programs ask Qt for by name: the plug-in's folder, the name, and who asks. One line
// each; a program that needs another kind of plug-in adds its line here and its plug-in to
// packaging/windows/CMakeLists.txt.
struct Need {
    const char* folder;
    const char* name;
    const char* askedBy;
};
const Need kNeeds[] = {
    {"platforms", "windows", "every window (Qt's platform on Windows)"},
    {"styles", "windowsvista", "every window (Qt's default style on Windows)"},
    {"tls", "schannel", "every https send (QSslSocket's backend on Windows)"},
    {"sqldrivers", "qsqlite", "the board's store (Qt SQL's SQLite driver)"},
};

void say(const QString& text) {
    std::printf("plugin-check: %s\n", qPrintable(text));
}
void problem(const QString& text) {
    std::fprintf(stderr, "plugin-check: %s\n", qPrintable(text));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        problem(QStringLiteral("usage: plugin_check INSTALL_FOLDER"));
        return 2;
    }
    const QDir install(QString::fromLocal8Bit(argv[1]));
    // Nowhere else: not the build's Qt, not QT_PLUGIN_PATH.
    QCoreApplication::setLibraryPaths({install.absolutePath()});
    bool ok = true;

    // Every shipped plug-in loads (its own DLLs are found in the package) and answers to names.
    QMap<QString, QSet<QString>> shipped;  // folder -> names its plug-ins answer to
    int files = 0;
    QDirIterator it(install.absolutePath(), {QStringLiteral("*.dll")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = install.relativeFilePath(path);
        if (!relative.contains(QLatin1Char('/'))) continue;  // a library beside the programs
        ++files;
        const QString folder = relative.section(QLatin1Char('/'), 0, -2);
        QPluginLoader loader(path);
        if (!loader.load()) {
            problem(QStringLiteral("cannot load %1: %2").arg(relative, loader.errorString()));
            ok = false;
            continue;
        }
        QSet<QString>& names = shipped[folder];
        const QJsonArray keys = loader.metaData()
                                    .value(QStringLiteral("MetaData"))
                                    .toObject()
                                    .value(QStringLiteral("Keys"))
                                    .toArray();
        QStringList answers;
        for (const QJsonValue& key : keys) answers << key.toString().toLower();
        // A TLS backend has no keys: it names itself to QSslSocket once loaded.
        if (folder == QLatin1String("tls"))
            for (const QString& backend : QSslSocket::availableBackends())
                if (!names.contains(backend.toLower())) answers << backend.toLower();
        for (const QString& answer : answers) names.insert(answer);
        say(QStringLiteral("%1 answers to %2")
                .arg(QDir::toNativeSeparators(relative), answers.join(QStringLiteral(", "))));
    }
    say(QStringLiteral("QSslSocket::availableBackends(): %1; active: %2; TLS %3")
            .arg(QSslSocket::availableBackends().join(QStringLiteral(", ")),
                 QSslSocket::activeBackend(),
                 QSslSocket::supportsSsl() ? QStringLiteral("supported")
                                           : QStringLiteral("not supported")));

    QMap<QString, QSet<QString>> asked;
    for (const Need& need : kNeeds) {
        const QString folder = QString::fromLatin1(need.folder);
        const QString name = QString::fromLatin1(need.name);
        asked[folder].insert(name);
        if (!shipped.value(folder).contains(name)) {
            problem(QStringLiteral("missing: %1 asks for the %2 plug-in \"%3\", which the "
                                   "package lacks")
                        .arg(QString::fromLatin1(need.askedBy), folder, name));
            ok = false;
        }
    }
    for (auto f = shipped.cbegin(); f != shipped.cend(); ++f)
        for (const QString& name : f.value())
            if (!asked.value(f.key()).contains(name)) {
                problem(QStringLiteral("surplus: the %1 plug-in \"%2\" is shipped but nothing "
                                       "asks for it")
                            .arg(f.key(), name));
                ok = false;
            }
    if (ok)
        say(QStringLiteral("the %1 plug-ins shipped are exactly those the programs ask for")
                .arg(files));
    return ok ? 0 : 1;
}
