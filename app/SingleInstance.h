#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace kv {

// One running program per user: the first start holds a lock file in a
// folder of the user's own and listens on a local socket beside it; a later
// start finds the lock taken, asks the running one to come forward and
// ends. The folder is the runtime folder when that is the user's and
// private, else "instance" in the cache folder, made 0700; nothing goes to a
// shared folder. Only the same user is answered, at most MAX_CONNECTIONS at
// a time, each closed after its one short request or ANSWER_TIMEOUT_MS.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_CONNECTIONS = 8;
    static constexpr int ANSWER_TIMEOUT_MS = 2000;

    // name: the base of the lock and socket names.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // True when this is the only instance (it then answers later starts),
    // also when a lock is held but no instance answers for it, or when no
    // private folder can be had or the lock can be neither taken nor removed
    // (then nothing is locked); false when another runs, which has been asked
    // to come forward.
    bool acquire();

    QString lockPath() const { return _lockFile.fileName(); }
    // Why acquire() returned true without a lock it could take or remove;
    // empty otherwise.
    const QString &failure() const { return _failure; }
    QString serverPath() const { return _serverPath; }

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    void takeConnections();
    // True when an instance answered (and was asked, if it is this user's).
    bool askRunningToRaise() const;

    QString _folder; // empty: no private folder
    QString _serverPath;
    QString _failure;
    QLockFile _lockFile;
    QLocalServer _server;
};

} // namespace kv
