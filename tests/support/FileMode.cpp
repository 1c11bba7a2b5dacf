#include "FileMode.h"

#include <QFile>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kv::test {

FileMode::Result FileMode::set(const QString &path, int mode, bool givenAway)
{
#ifdef _WIN32
    Q_UNUSED(path);
    Q_UNUSED(mode);
    Q_UNUSED(givenAway);
    return NotPossible;
#else
    const QByteArray native = QFile::encodeName(path);
    if (::chmod(native.constData(), mode_t(mode)) != 0)
        return Failed;
    if (!givenAway)
        return Done;
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        return NotPossible;
    return ::lchown(native.constData(), nobody->pw_uid, nobody->pw_gid) == 0 ? Done : Failed;
#endif
}

} // namespace kv::test
