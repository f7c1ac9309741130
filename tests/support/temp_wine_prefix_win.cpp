#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/drive_path.h"
#include "support/temp_wine_prefix.h"

namespace sokuho::test {

namespace {

// Shared by the rigs alive in this process (a test may hold two at once, as on Linux two
// prefixes): the first empties the state folder, the last removes what they made.
int liveRigs = 0;
// Top folders (or files) of a drive that a live rig found absent, e.g. "C:\ZEFA Apli".
QStringList madeTops;

void removeWhole(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        QDir(path).removeRecursively();
    } else if (info.exists()) {
        // A test may have made it read-only to see a write fail.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteUser);
        QFile::remove(path);
    }
    if (QFileInfo::exists(path)) qWarning("the test rig could not remove %s", qPrintable(path));
}

// The first folder below a drive's root, which the rig makes and removes whole.
QString driveTop(const QString& path) {
    static const QRegularExpression top(QStringLiteral("^[A-Za-z]:[\\\\/][^\\\\/]+"));
    return top.match(path).captured(0);
}

}  // namespace

struct TempWinePrefix::Place {
    QTemporaryDir dir;
};

TempWinePrefix::TempWinePrefix() : place_(std::make_unique<Place>()) {
    // The follower's memory lies in the generic data location: in Qt's test mode that is a
    // folder of its own ("...\AppData\Local\qttest"), never an official's real memory.
    QStandardPaths::setTestModeEnabled(true);
    if (liveRigs++ == 0) removeWhole(stateHome());
}

TempWinePrefix::~TempWinePrefix() {
    if (--liveRigs > 0) return;
    for (const QString& top : std::as_const(madeTops)) removeWhole(top);
    madeTops.clear();
    removeWhole(stateHome());
}

QString TempWinePrefix::root() const {
    return place_->dir.path();
}

QString TempWinePrefix::stateHome() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString TempWinePrefix::local(std::string_view windowsPath) const {
    const QString path = localPath(windowsPath);
    const QString top = driveTop(path);
    if (!top.isEmpty() && !madeTops.contains(top, Qt::CaseInsensitive)) {
        if (QFileInfo::exists(top))
            qFatal(
                "%s is there already: the tests use the drive of a machine (a Wine prefix) "
                "without the timing application's folders, and remove what they make",
                qPrintable(top));
        madeTops.append(top);
    }
    return path;
}

}  // namespace sokuho::test
