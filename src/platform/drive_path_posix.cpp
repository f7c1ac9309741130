/*
 * Maps a Windows path into the Wine prefix: the drive picks a root, the remainder gets forward
 * slashes, and the two are joined.
 */
#include <QDir>

#include "platform/cp932_text.h"
#include "platform/drive_path.h"

namespace sokuho {

namespace {

QString winePrefix() {
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    // A variable that is set but empty counts as unset.
    if (!prefix.isEmpty()) return prefix;
    return QDir::homePath() + QStringLiteral("/.wine");
}

}  // namespace

// The timing application runs under Wine here: its "C:\" is a folder of the Wine prefix.
QString localPath(std::string_view windowsPath) {
    const QString path = text::toUnicode(windowsPath);
    QString rest = path;
    QString root;
    if (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()) {
        const QChar drive = path[0].toLower();
        root = drive == QLatin1Char('c')
                   ? winePrefix() + QStringLiteral("/drive_c")
                   : winePrefix() + QStringLiteral("/dosdevices/") + drive + QLatin1Char(':');
        rest = path.mid(2);
        // Keeps the root and the first name apart: "C:a" gives "/drive_c/a" under the prefix,
        // while a bare "C:" gains no slash.
        if (!rest.isEmpty() && rest[0] != QLatin1Char('\\') && rest[0] != QLatin1Char('/'))
            rest.prepend(QLatin1Char('/'));
    }
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return root + rest;
}

}  // namespace sokuho
