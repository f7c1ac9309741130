#pragma once
// The process's current folder moved into a fresh temporary one for the life of the object: the
// message file is written to the current folder.

#include <QDir>
#include <QTemporaryDir>

namespace sokuho::test {

class TempCurrentFolder {
public:
    TempCurrentFolder() : old_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~TempCurrentFolder() { QDir::setCurrent(old_); }
    TempCurrentFolder(const TempCurrentFolder&) = delete;
    TempCurrentFolder& operator=(const TempCurrentFolder&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString old_;
};

}  // namespace sokuho::test
