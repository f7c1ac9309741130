#pragma once
// A temporary WINEPREFIX for one test: "C:\..." paths land in a folder that is removed after.
// XDG_STATE_HOME points into it as well, so the follower's checkpoints stay inside the test.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <string_view>

namespace sokuho::test {

class TempWinePrefix {
public:
    TempWinePrefix();
    ~TempWinePrefix();
    TempWinePrefix(const TempWinePrefix&) = delete;
    TempWinePrefix& operator=(const TempWinePrefix&) = delete;

    QString root() const { return dir_.path(); }
    QString stateHome() const { return dir_.path() + QStringLiteral("/state"); }
    // Local path of a Windows path (CP932 or ASCII), e.g. "C:\\ZEFA Apli\\Alpine".
    QString local(std::string_view windowsPath) const;
    // Creates the folder of a Windows path and returns its local path.
    QString makeFolder(std::string_view windowsPath) const;
    // Writes bytes to a Windows path (folders made as needed) and returns its local path.
    QString writeFile(std::string_view windowsPath, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QByteArray oldPrefix_;
    bool hadPrefix_;
    QByteArray oldState_;
    bool hadState_;
};

}  // namespace sokuho::test
