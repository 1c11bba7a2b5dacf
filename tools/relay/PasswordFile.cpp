#include "PasswordFile.h"

#include "PrivateFile.h"
#include "SecureWipe.h"

#include <QFileInfo>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kv {

std::optional<QString> PasswordFile::read(const QString &path, QString &error,
                                          QStringList &warnings)
{
    QString reason;
    std::optional<QByteArray> bytes = PrivateFile::readBounded(path, MAX_SIZE, reason);
    if (!bytes) {
        error = QStringLiteral("cannot read the password file %1").arg(reason);
        return std::nullopt;
    }
#ifndef _WIN32 // Windows has neither the modes nor the owner ids to check
    const QFileInfo info(path);
    if (info.permissions() & (QFile::ReadGroup | QFile::ReadOther))
        warnings << QStringLiteral("the password file %1 may be read by other users").arg(path);
    if (info.isSymLink() && info.ownerId() != geteuid())
        warnings
            << QStringLiteral("the password file %1 is a link to another user's file").arg(path);
#else
    Q_UNUSED(warnings);
#endif
    const int end = bytes->indexOf('\n');
    QByteArray line = end < 0 ? *bytes : bytes->left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    secureWipe(bytes->data(), size_t(bytes->size()));
    secureWipe(line.data(), size_t(line.size()));
    return password;
}

} // namespace kv
