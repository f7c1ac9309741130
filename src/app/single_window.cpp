#include "app/single_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace {

constexpr int kAskTimeoutMs = 3000;
const QByteArray kComeToFront = "front\n";

// A name without a path: the system puts it where local servers go (a named pipe on Windows,
// the temporary folder elsewhere). The hash keeps users and settings files apart.
QString hashedName(const QString& folder, const QString& key) {
    const QByteArray hash = QCryptographicHash::hash(
        (QDir::cleanPath(folder) + QLatin1Char('\n') + key).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("sokuho-window-") + QString::fromLatin1(hash.toHex().left(24));
}

QString lockPathIn(const QString& folder, const QString& name) {
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".lock"));
}

}  // namespace

SingleWindow::SingleWindow(const QString& folder, const QString& key, QObject* parent)
    : QObject(parent),
      serverName_(hashedName(folder, key)),
      lock_(lockPathIn(folder, serverName_)) {
    // Held for the program's whole run: only a lock whose process is gone is stale, never one
    // that is merely old.
    lock_.setStaleLockTime(0);
}

SingleWindow::~SingleWindow() = default;

bool SingleWindow::claim() {
    if (!lock_.tryLock(0)) {
        if (lock_.error() == QLockFile::LockFailedError) {
            askFirstToComeToFront();
            return false;
        }
        return true;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, this start is the only one: what a crashed start left of its server
    // (a socket file elsewhere than Windows) is in the way and goes.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_)) return true;
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) return;
                if (socket->readLine() == kComeToFront) emit comeToFront();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

void SingleWindow::askFirstToComeToFront() {
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(kAskTimeoutMs)) return;
    allowOtherWindowToComeToFront();
    socket.write(kComeToFront);
    socket.waitForBytesWritten(kAskTimeoutMs);
    // The first closes once it has read the line.
    if (socket.state() == QLocalSocket::ConnectedState) socket.waitForDisconnected(kAskTimeoutMs);
}
