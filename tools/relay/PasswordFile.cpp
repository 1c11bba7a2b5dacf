#include "PasswordFile.h"

#include "FileText.h"
#include "PrivateFile.h"
#include "SecureWipe.h"

#include <QFileInfo>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kv {

namespace {

// Up to the first line end (LF, CR LF or CR).
QByteArray firstLine(const QByteArray &bytes)
{
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
        ++end;
    return bytes.left(end);
}

// The password of the line, refused when the service could never accept it
// as meant: a NUL byte, bytes that are not UTF-8, a space or tab at the end
// (left by an editor, and invisible).
std::optional<QString> checkedPassword(const QByteArray &line, QString &problem)
{
    std::optional<QString> password = fileLineText(line, problem);
    if (!password)
        return std::nullopt;
    if (password->endsWith(QLatin1Char(' ')) || password->endsWith(QLatin1Char('\t'))) {
        secureWipe(password->data(), size_t(password->size()) * sizeof(QChar));
        problem = QStringLiteral("ends in a space or tab");
        return std::nullopt;
    }
    return password;
}

} // namespace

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
    QByteArray line = firstLine(*bytes);
    secureWipe(bytes->data(), size_t(bytes->size()));
    QString problem;
    const std::optional<QString> password = checkedPassword(line, problem);
    secureWipe(line.data(), size_t(line.size()));
    if (!password)
        error = QStringLiteral("the password file %1: its first line %2").arg(path, problem);
    return password;
}

} // namespace kv
