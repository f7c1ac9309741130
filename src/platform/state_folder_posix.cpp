/*
 * Puts the folder's path together from the environment or the home directory, as text alone:
 * nothing is created.
 */
#include <QDir>

#include "platform/state_folder.h"

namespace sokuho {

QString stateFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/sokuho");
}

}  // namespace sokuho
