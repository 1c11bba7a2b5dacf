#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace kv {

// One relay per state folder: an exclusive lock file in it, held for the
// relay's run. A relay that ended without removing it (a crash, SIGKILL)
// does not hold it any more: the lock names its process, which is gone.
class StateLock
{
public:
    static constexpr const char *FILE_NAME = "kv-relay.lock";

    explicit StateLock(const QString &directory);

    // False, with the reason, when another relay holds the folder or the
    // lock cannot be made.
    bool tryLock(QString &reason);

private:
    QString _directory;
    std::unique_ptr<QLockFile> _lock;
};

} // namespace kv
