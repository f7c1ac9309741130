/*
 * Points WINEPREFIX and XDG_STATE_HOME into a temporary folder while the object lives, and puts
 * the earlier values back when it ends.
 */
#include <QDir>
#include <QTemporaryDir>

#include "platform/drive_path.h"
#include "support/temp_wine_prefix.h"

namespace sokuho::test {

struct TempWinePrefix::Place {
    QTemporaryDir dir;
    // These initialisers run while Place is built, before the constructor's body overwrites both
    // variables.
    QByteArray oldPrefix = qgetenv("WINEPREFIX");
    bool hadPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    QByteArray oldState = qgetenv("XDG_STATE_HOME");
    bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
};

TempWinePrefix::TempWinePrefix() : place_(std::make_unique<Place>()) {
    qputenv("WINEPREFIX", root().toLocal8Bit());
    QDir().mkpath(root() + QStringLiteral("/drive_c"));
    // The follower's checkpoints go here too, never into the home of whoever runs the tests.
    qputenv("XDG_STATE_HOME", stateHome().toLocal8Bit());
}

TempWinePrefix::~TempWinePrefix() {
    // The flag tells a variable that was set but empty from one that was not set, which must be
    // removed again.
    if (place_->hadPrefix)
        qputenv("WINEPREFIX", place_->oldPrefix);
    else
        qunsetenv("WINEPREFIX");
    if (place_->hadState)
        qputenv("XDG_STATE_HOME", place_->oldState);
    else
        qunsetenv("XDG_STATE_HOME");
}

QString TempWinePrefix::root() const {
    return place_->dir.path();
}

QString TempWinePrefix::stateHome() const {
    return root() + QStringLiteral("/state");
}

QString TempWinePrefix::local(std::string_view windowsPath) const {
    return localPath(windowsPath);
}

}  // namespace sokuho::test
