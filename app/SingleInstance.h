#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

namespace kv {

// One running program per user: the first start holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later
// start finds the lock taken, asks the running one to come forward and
// ends.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // name: the base of the lock and socket names in the runtime folder.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);

    // True when this is the only instance (it then answers later starts),
    // also when a lock is held but no instance answers for it; false when
    // another runs, which has been asked to come forward.
    bool acquire();

    QString lockPath() const { return _lockFile.fileName(); }
    QString serverPath() const { return _serverPath; }

signals:
    // A later start asked for the window.
    void raiseRequested();

private:
    // True when a running instance took the request.
    bool askRunningToRaise() const;

    QString _serverPath;
    QLockFile _lockFile;
    QLocalServer _server;
};

} // namespace kv
