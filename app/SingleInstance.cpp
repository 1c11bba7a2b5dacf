#include "SingleInstance.h"

#include "AppLog.h"
#include "ConfigDirectory.h"
#include "PrivateFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kv {

namespace {

constexpr int CONNECT_RETRY_MS = 100;
const QByteArray RAISE_REQUEST = QByteArrayLiteral("raise\n");

// The runtime folder when it is the user's alone, else one of the user's
// own in the cache folder; empty when neither can be had. (Without
// XDG_RUNTIME_DIR, Qt would pick a folder in the shared temporary folder;
// on Windows its runtime folder is the profile itself, so the lock goes with
// the window's own files in %LOCALAPPDATA%.)
QString instanceFolder()
{
#if defined(Q_OS_LINUX)
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
#elif defined(Q_OS_WIN)
    const QString runtime = ensureConfigDirectory() ? configDirectory() : QString();
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (!runtime.isEmpty() && PrivateFile::isPrivateFolder(runtime))
        return runtime;
    const QString own = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                        QStringLiteral("/instance");
    QString error;
    if (PrivateFile::makeDirectory(own, error) && PrivateFile::isPrivateFolder(own))
        return own;
    qCWarning(lcApp).noquote() << "Single instance: no private folder:" << error;
    return QString();
}

QString pathIn(const QString &folder, const QString &fileName)
{
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

// Whether the other end of a local socket runs as this user.
bool peerIsThisUser(const QLocalSocket &socket)
{
#ifdef Q_OS_LINUX
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) ==
               0 &&
           peer.uid == geteuid();
#else
    // The server's UserAccessOption keeps other users out.
    Q_UNUSED(socket);
    return true;
#endif
}

void drop(QLocalSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), _folder(instanceFolder()),
      _serverPath(pathIn(_folder, name + QStringLiteral(".socket"))),
      _lockFile(pathIn(_folder, name + QStringLiteral(".lock")))
{
    // Held for the whole run: only a lock whose process has ended is stale.
    _lockFile.setStaleLockTime(0);
    _server.setMaxPendingConnections(MAX_CONNECTIONS);
    connect(&_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
}

bool SingleInstance::acquire()
{
    if (_folder.isEmpty())
        return true;
    if (!_lockFile.tryLock(0)) {
        if (askRunningToRaise())
            return false;
        // Nobody answers: the lock was left by an ended run whose process id
        // now belongs to another process (ids are reused; under wine at once).
        qCDebug(lcApp) << "Single instance: no instance answers; its lock is stale.";
        if (!_lockFile.removeStaleLockFile() || !_lockFile.tryLock(0)) {
            // A live process holds it.
            qint64 holder = 0;
            QString host;
            QString application;
            if (_lockFile.error() == QLockFile::LockFailedError &&
                _lockFile.getLockInfo(&holder, &host, &application))
                return false;
            // Not a lock this user can take or remove (another owner's, a
            // folder): the window runs unguarded, as without a private folder.
            _failure = tr("%1 is in the way and cannot be removed; starting without the "
                          "single-instance lock, so a second start opens a second window.")
                           .arg(QDir::toNativeSeparators(lockPath()));
            return true;
        }
    }
    // A socket left by an instance that crashed would refuse the listen.
    QLocalServer::removeServer(_serverPath);
    _server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server.listen(_serverPath))
        qCDebug(lcApp).noquote() << "Single instance: cannot listen on" << _serverPath << ":"
                                 << _server.errorString();
    return true;
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket *socket = _server.nextPendingConnection()) {
        // Sockets being answered are the server's children until deleted.
        if (_server.findChildren<QLocalSocket *>().size() > MAX_CONNECTIONS ||
            !peerIsThisUser(*socket)) {
            drop(socket);
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ANSWER_TIMEOUT_MS, socket, [socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine() && socket->bytesAvailable() < RAISE_REQUEST.size())
                return; // the rest of the request may follow
            if (socket->readLine(RAISE_REQUEST.size() + 1) == RAISE_REQUEST)
                emit raiseRequested();
            drop(socket);
        });
    }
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
    if (!peerIsThisUser(socket)) {
        qCWarning(lcApp) << "Single instance: the socket belongs to another user; not asked.";
        return true;
    }
    socket.write(RAISE_REQUEST);
    socket.waitForBytesWritten(ANSWER_TIMEOUT_MS);
    socket.disconnectFromServer();
    return true;
}

} // namespace kv
