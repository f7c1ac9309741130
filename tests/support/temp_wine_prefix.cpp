#include "support/temp_wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/drive_path.h"

namespace sokuho::test {

TempWinePrefix::TempWinePrefix()
    : oldPrefix_(qgetenv("WINEPREFIX")),
      hadPrefix_(qEnvironmentVariableIsSet("WINEPREFIX")),
      oldState_(qgetenv("XDG_STATE_HOME")),
      hadState_(qEnvironmentVariableIsSet("XDG_STATE_HOME")) {
    qputenv("WINEPREFIX", dir_.path().toLocal8Bit());
    QDir().mkpath(dir_.path() + QStringLiteral("/drive_c"));
    // The follower's checkpoints go here too, never into the home of whoever runs the tests.
    qputenv("XDG_STATE_HOME", stateHome().toLocal8Bit());
}

TempWinePrefix::~TempWinePrefix() {
    if (hadPrefix_)
        qputenv("WINEPREFIX", oldPrefix_);
    else
        qunsetenv("WINEPREFIX");
    if (hadState_)
        qputenv("XDG_STATE_HOME", oldState_);
    else
        qunsetenv("XDG_STATE_HOME");
}

QString TempWinePrefix::local(std::string_view windowsPath) const {
    return localPath(windowsPath);
}

QString TempWinePrefix::makeFolder(std::string_view windowsPath) const {
    const QString path = local(windowsPath);
    QDir().mkpath(path);
    return path;
}

QString TempWinePrefix::writeFile(std::string_view windowsPath, const QByteArray& bytes) const {
    const QString path = local(windowsPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

}  // namespace sokuho::test
