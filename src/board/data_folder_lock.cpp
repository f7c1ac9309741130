#include "board/data_folder_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace sokuho::board {

namespace {

// A board writes its lock within a moment of making it.
constexpr qint64 kTornLockSeconds = 10;

}  // namespace

DataFolderTaken::DataFolderTaken(const QString& folder, qint64 holder)
    : Error(holder > 0 ? QStringLiteral("another board (process %1) serves the data folder %2")
                             .arg(holder)
                             .arg(QDir::toNativeSeparators(folder))
                       : QStringLiteral("another board serves the data folder %1")
                             .arg(QDir::toNativeSeparators(folder)),
            Retry::AfterMending),
      folder_(folder),
      holder_(holder) {}

DataFolderLock::DataFolderLock(const QString& folder)
    : file_(QDir(folder).filePath(QString::fromLatin1(kFileName))) {
    // By age alone a lock is never stale: a board serves for days. Whether the process that
    // wrote it still runs (on this machine, under that name) is what tells, and QLockFile asks.
    file_.setStaleLockTime(0);
    if (file_.tryLock(0)) return;
    if (file_.error() == QLockFile::LockFailedError) {
        qint64 holder = 0;
        QString host;
        QString application;
        if (file_.getLockInfo(&holder, &host, &application)) throw DataFolderTaken(folder, holder);
        // A lock that names nobody: left empty or torn by a power cut while it was written, or
        // being written this instant by a board starting beside this one. Only an old one is
        // taken over.
        const QDateTime written = QFileInfo(file_.fileName()).lastModified();
        if (!written.isValid() || written.secsTo(QDateTime::currentDateTime()) < kTornLockSeconds ||
            !file_.removeStaleLockFile() || !file_.tryLock(0))
            throw DataFolderTaken(folder, 0);
        return;
    }
    throw Error(QStringLiteral("cannot make the lock file %1 in the data folder")
                    .arg(QDir::toNativeSeparators(file_.fileName())));
}

}  // namespace sokuho::board
