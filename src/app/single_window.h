#pragma once
// One window per user and settings file. The first start holds a lock file in the state folder
// and listens on a local server named after it; a later start finds the lock held, asks the
// first to come to the front and ends, so two windows never follow the same log. A lock left by
// a program that crashed names a process that is gone: it is stale and taken over at once, so a
// crash never blocks the next start.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class SingleWindow : public QObject {
    Q_OBJECT

public:
    // `folder` holds the lock (made when missing); `key` tells apart the settings files that
    // may each have a window of their own.
    SingleWindow(const QString& folder, const QString& key, QObject* parent = nullptr);
    ~SingleWindow() override;

    // True when this start is the first: it holds the lock and listens for later starts (also
    // when the lock cannot be had at all, say in a folder that cannot be written: a window then
    // is better than none). False when another start holds it; that one has been asked to come
    // to the front.
    bool claim();

    // The lock file, in `folder`.
    QString lockFile() const { return lock_.fileName(); }

signals:
    // A later start asked this window to come to the front.
    void comeToFront();

private:
    void askFirstToComeToFront();

    QString serverName_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// Lets the first start take the foreground from this one, which the system allows only to the
// program the user started last (Windows); nothing elsewhere.
void allowOtherWindowToComeToFront();
