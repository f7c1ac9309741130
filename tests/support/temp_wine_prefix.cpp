/*
 * Makes folders and files at Windows paths, each first turned into a local path by local().
 */
#include "support/temp_wine_prefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sokuho::test {

QString TempWinePrefix::makeFolder(std::string_view windowsPath) const {
    const QString path = local(windowsPath);
    QDir().mkpath(path);
    return path;
}

QString TempWinePrefix::writeFile(std::string_view windowsPath, const QByteArray& bytes) const {
    const QString path = local(windowsPath);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Truncate replaces earlier content whole; the path is returned whether or not the file
    // opened.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

}  // namespace sokuho::test
