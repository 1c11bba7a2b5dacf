#include "SingleInstance.h"

#include "AppLog.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kv {

namespace {

constexpr int ANSWER_TIMEOUT_MS = 2000;
constexpr int CONNECT_RETRY_MS = 100;
const QByteArray RAISE_REQUEST = QByteArrayLiteral("raise\n");

QString runtimePath(const QString &fileName)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + fileName;
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), _serverPath(runtimePath(name + QStringLiteral(".socket"))),
      _lockFile(runtimePath(name + QStringLiteral(".lock")))
{
    // Held for the whole run: only a lock whose process has ended is stale.
    _lockFile.setStaleLockTime(0);
    connect(&_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = _server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(RAISE_REQUEST))
                    emit raiseRequested();
            });
        }
    });
}

bool SingleInstance::acquire()
{
    if (!_lockFile.tryLock(0)) {
        if (askRunningToRaise())
            return false;
        // Nobody answers: the lock was left by an ended run whose process id
        // now belongs to another process (ids are reused; under wine at once).
        qCDebug(lcApp) << "Single instance: no instance answers; its lock is stale.";
        if (!_lockFile.removeStaleLockFile() || !_lockFile.tryLock(0))
            return false;
    }
    // A socket left by an instance that crashed would refuse the listen.
    QLocalServer::removeServer(_serverPath);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_serverPath))
        qCDebug(lcApp).noquote() << "Single instance: cannot listen on" << _serverPath << ":"
                                 << _server.errorString();
    return true;
}

bool SingleInstance::askRunningToRaise() const
{
    // An instance that has just taken the lock listens a moment later.
    const QDeadlineTimer deadline(ANSWER_TIMEOUT_MS);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(_serverPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(CONNECT_RETRY_MS);
    }
    socket.write(RAISE_REQUEST);
    socket.waitForBytesWritten(ANSWER_TIMEOUT_MS);
    socket.disconnectFromServer();
    return true;
}

} // namespace kv
