#pragma once
// The drive of the timing application for one test, and the follower's state folder. On Linux a
// temporary WINEPREFIX: "C:\..." paths land in a folder that is removed after, and XDG_STATE_HOME
// points into it as well, so the follower's checkpoints stay inside the test. On Windows "C:\..."
// is the real drive: what the rig finds absent there at first sight is removed after (what is
// already there stops the test at once, as it may be an official's real data), and the state
// folder is Qt's test location, emptied before and after.

#include <QByteArray>
#include <QString>
#include <memory>
#include <string_view>

namespace sokuho::test {

class TempWinePrefix {
public:
    TempWinePrefix();
    ~TempWinePrefix();
    TempWinePrefix(const TempWinePrefix&) = delete;
    TempWinePrefix& operator=(const TempWinePrefix&) = delete;

    // A temporary folder of this rig; on Linux the Wine prefix itself.
    QString root() const;
    // Where the follower's state folder is made.
    QString stateHome() const;
    // Local path of a Windows path (CP932 or ASCII), e.g. "C:\\ZEFA Apli\\Alpine".
    QString local(std::string_view windowsPath) const;
    // Creates the folder of a Windows path and returns its local path.
    QString makeFolder(std::string_view windowsPath) const;
    // Writes bytes to a Windows path (folders made as needed) and returns its local path.
    QString writeFile(std::string_view windowsPath, const QByteArray& bytes) const;

private:
    struct Place;  // per system
    std::unique_ptr<Place> place_;
};

}  // namespace sokuho::test
