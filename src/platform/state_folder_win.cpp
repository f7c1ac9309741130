#include <QStandardPaths>

#include "platform/state_folder.h"

namespace sokuho {

QString stateFolder() {
    // %LOCALAPPDATA%: the user's own, and not carried to other machines with a roaming profile,
    // which a checkpoint of a log on this machine has no use for.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Sokuho");
}

}  // namespace sokuho
