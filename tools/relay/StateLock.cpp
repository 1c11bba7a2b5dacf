#include "StateLock.h"

#include <QCoreApplication>
#include <QDir>

namespace kv {

StateLock::StateLock(const QString &directory)
    : _directory(directory),
      _lock(std::make_unique<QLockFile>(directory + QLatin1Char('/') + QLatin1String(FILE_NAME)))
{
    // A relay runs for months: its lock never goes stale by age, only when
    // the process it names has ended.
    _lock->setStaleLockTime(0);
}

bool StateLock::tryLock(QString &reason)
{
    if (_lock->tryLock(0))
        return true;
    const QString folder = QDir::toNativeSeparators(_directory);
    qint64 pid = 0;
    QString host;
    QString program;
    const bool held =
        _lock->error() == QLockFile::LockFailedError && _lock->getLockInfo(&pid, &host, &program);
    // A lock naming this very process was left by an earlier one that got
    // the same process id (wine hands them out again at once).
    if (held && pid == QCoreApplication::applicationPid() && _lock->removeStaleLockFile() &&
        _lock->tryLock(0))
        return true;
    if (held) {
        reason = QStringLiteral("the state folder %1 is in use by another relay (%2, process %3 "
                                "on %4); give each relay a folder of its own")
                     .arg(folder, program)
                     .arg(pid)
                     .arg(host);
        return false;
    }
    reason = QStringLiteral("cannot lock the state folder %1 (%2)")
                 .arg(folder, QDir::toNativeSeparators(_lock->fileName()));
    return false;
}

} // namespace kv
