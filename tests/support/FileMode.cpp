#include "FileMode.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::test {

FileMode::Result FileMode::set(const QString &path, int mode, bool givenAway)
{
    const QByteArray native = QFile::encodeName(path);
    if (::chmod(native.constData(), mode_t(mode)) != 0)
        return Failed;
    if (!givenAway)
        return Done;
    const passwd *nobody = getpwnam("nobody");
    if (geteuid() != 0 || !nobody)
        return NotPossible;
    return ::lchown(native.constData(), nobody->pw_uid, nobody->pw_gid) == 0 ? Done : Failed;
}

} // namespace kv::test
