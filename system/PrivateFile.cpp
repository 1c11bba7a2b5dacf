/*
 * Creates, appends to, replaces and reads files and folders with owner-only access in mind, in one
 * version for Unix and one built on Qt's file classes. The Unix version works on descriptors where
 * it can, so that the file it checks is the one it then uses, and it compares owners with the
 * effective user. Failures are told through the return value, with the reason in error. Pass error
 * in empty: openForAppend and readBounded test it to see whether a reason has been set yet.
 */
#include "PrivateFile.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace kv {

namespace {

// Both values go in with one arg call, so a "%2" in the path is left alone.
QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

#ifdef Q_OS_UNIX

constexpr mode_t PRIVATE_FOLDER = 0700;
constexpr mode_t PRIVATE_FILE = 0600;
constexpr mode_t READABLE_FILE = 0644;
constexpr mode_t OTHERS_BITS = 0077;

// The default argument reads errno at the call itself, so call this straight after the failed
// system call, before something else changes errno.
QString systemError(const QString &path, int code = errno)
{
    return failure(path, qt_error_string(code));
}

// Root is accepted because it can change the user's files anyway. makePrivate is stricter and
// takes the effective user's own files only.
bool trustedOwner(uid_t owner)
{
    return owner == geteuid() || owner == 0;
}

// A descriptor's file must be a plain file of this user's, then made 0600.
bool makePrivate(int fd, const QString &path, QString &error)
{
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        error = systemError(path);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = failure(path, QStringLiteral("not a plain file"));
        return false;
    }
    // Has to come before fchmod: a process running as root could otherwise change the mode of
    // another user's file.
    if (info.st_uid != geteuid()) {
        error = failure(path, QStringLiteral("belongs to another user"));
        return false;
    }
    // The mask 07777 takes in the setuid, setgid and sticky bits, so 0644 and 04600 are both reset
    // while an exact 0600 is left untouched.
    if ((info.st_mode & 07777) != PRIVATE_FILE && fchmod(fd, PRIVATE_FILE) != 0) {
        error = systemError(path);
        return false;
    }
    return true;
}

// ELOOP is what open reports for a link under O_NOFOLLOW; the system's own text for it would speak
// of too many levels of links.
QString symlinkAware(const QString &path, int code)
{
    return code == ELOOP ? failure(path, QStringLiteral("is a symbolic link"))
                         : systemError(path, code);
}

// write may take only part of the data: if 4 of 10 bytes go out, the next round starts at byte 4
// with 6 left. An interrupted call is repeated, and a result of 0 counts as failure so the loop
// cannot spin. Empty input succeeds without a write.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

#endif

} // namespace

#ifdef Q_OS_UNIX

bool PrivateFile::makeDirectory(const QString &path, QString &error)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    // Walks down from the root: "/a/b/c" tries "/a", "/a/b" and "/a/b/c". Calling mkdir without
    // looking first leaves no gap between a test and the creation. A parent that is a plain file
    // shows up one round later, when mkdir below it fails.
    for (int i = 0; i < parts.size(); ++i) {
        current += QLatin1Char('/') + parts[i];
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), PRIVATE_FOLDER) == 0)
            continue;
        if (errno != EEXIST) {
            error = systemError(current);
            return false;
        }
        if (i + 1 < parts.size())
            continue; // a parent of the folder: not ours to judge
        struct stat info{};
        // stat follows links, so a link to a folder is judged by its target.
        if (::stat(native.constData(), &info) != 0) {
            error = systemError(current);
            return false;
        }
        if (!S_ISDIR(info.st_mode)) {
            error = failure(current, QStringLiteral("not a folder"));
            return false;
        }
        if (!trustedOwner(info.st_uid)) {
            error = failure(current, QStringLiteral("belongs to another user"));
            return false;
        }
        // Mode 0755 leaves 0055 under the mask and is tightened to 0700. A root-owned folder used
        // by another account keeps its mode, as only the owner or root may change it.
        if ((info.st_mode & OTHERS_BITS) != 0 && info.st_uid == geteuid() &&
            ::chmod(native.constData(), PRIVATE_FOLDER) != 0) {
            error = systemError(current);
            return false;
        }
    }
    return true;
}

bool PrivateFile::isPrivateFolder(const QString &path)
{
    struct stat info{};
    // Unlike makeDirectory this changes nothing, and for an ordinary user a folder of root's does
    // not count. A missing path gives false.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid() && (info.st_mode & OTHERS_BITS) == 0;
}

bool PrivateFile::openForAppend(QFile &file, const QString &path, QString &error)
{
    // O_NONBLOCK keeps a FIFO without a reader from hanging the open, and O_NOFOLLOW refuses a
    // link in the last part of the path. The umask may narrow the mode of a new file; makePrivate
    // then sets it to 0600.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                          PRIVATE_FILE);
    if (fd < 0) {
        error = symlinkAware(path, errno);
        return false;
    }
    // The file object owns the descriptor only once its open succeeds, so both failures close it
    // by hand. An empty error here means makePrivate passed and the file object refused.
    if (!makePrivate(fd, path, error) ||
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (error.isEmpty())
            error = failure(path, file.errorString());
        ::close(fd);
        return false;
    }
    return true;
}

PrivateFile::Replaced PrivateFile::replace(const QString &path, const QByteArray &bytes,
                                           QString &error, Readers readers)
{
    // Beside the file, named from the path as given: a relative path stays
    // relative, so a working directory that is gone is never guessed at.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // "conf/a.ini" gives "conf/.a.ini.XXXXXX"; without a slash, lastIndexOf returns -1 and "a.ini"
    // gives ".a.ini.XXXXXX". Staying in the same folder keeps the rename within one file system.
    // mkostemp writes the real name into this array, which the later calls use.
    QByteArray temporary = QFile::encodeName(path.left(slash + 1) + QLatin1Char('.') +
                                             path.mid(slash + 1)) +
                           ".XXXXXX";
    // mkostemp makes the file 0600 whatever the umask, and never through a link.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = systemError(path);
        return Replaced::NotCreated;
    }
    // The mode is set before the rename, so readers do not meet the new file with the wrong one.
    // fsync also comes before it, so that a crash does not leave path naming half-written data.
    const bool written = (readers == Readers::Owner || ::fchmod(fd, READABLE_FILE) == 0) &&
                         writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved because close may overwrite errno. The close is checked too, since some file systems
    // report a failed write only then.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = systemError(path, written ? errno : writeError);
        ::unlink(temporary.constData());
        return Replaced::NotWritten;
    }
    // rename swaps the file in one step, and a symbolic link at path is itself replaced, not its
    // target.
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        error = systemError(path);
        ::unlink(temporary.constData());
        return Replaced::NotWritten;
    }
    return Replaced::Done;
}

std::optional<QByteArray> PrivateFile::readBounded(const QString &path, qint64 maxBytes,
                                                   QString &error)
{
    // Links are followed here, unlike in openForAppend. O_NONBLOCK lets a FIFO open at once so
    // that the type check can refuse it, and O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = systemError(path);
        return std::nullopt;
    }
    std::optional<QByteArray> result;
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        error = systemError(path);
    } else if (!S_ISREG(info.st_mode)) {
        error = failure(path, QStringLiteral("not a plain file"));
    } else if (info.st_size > maxBytes) {
        error = failure(path, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    } else {
        // One byte more than allowed tells a file that grew since.
        QByteArray bytes(int(maxBytes + 1), Qt::Uninitialized);
        // With maxBytes 100 the buffer holds 101. A file of 100 bytes leaves room for one more
        // read, which returns 0 and ends in success; a 101st byte fills the buffer and ends the
        // loop without a result. The sizes pass through int, so maxBytes must stay below its
        // maximum.
        qint64 total = 0;
        while (total < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + total, size_t(bytes.size() - total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = systemError(path);
                break;
            }
            if (got == 0) {
                bytes.truncate(int(total));
                result = bytes;
                break;
            }
            total += got;
        }
        // No result and no reason means the buffer filled up; a failed read has set its own text.
        if (!result && error.isEmpty())
            error = failure(path, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    ::close(fd);
    return result;
}

QString PrivateFile::distrustReason(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    if (!trustedOwner(info.st_uid))
        return failure(path, QStringLiteral("belongs to another user"));
    // 0644 passes, while 0664 has the group write bit and is refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return failure(path, QStringLiteral("other users may write to it"));
    return QString();
}

#else

bool PrivateFile::makeDirectory(const QString &path, QString &error)
{
    // mkpath also succeeds when the folder exists already. Access rights are left to the system
    // here.
    if (QDir().mkpath(path))
        return true;
    error = failure(path, QStringLiteral("cannot create the folder"));
    return false;
}

bool PrivateFile::isPrivateFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

bool PrivateFile::openForAppend(QFile &file, const QString &path, QString &error)
{
    file.setFileName(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    error = failure(path, file.errorString());
    return false;
}

PrivateFile::Replaced PrivateFile::replace(const QString &path, const QByteArray &bytes,
                                           QString &error, Readers)
{
    // QSaveFile writes to a temporary file and puts it in place on commit. After a short write
    // commit is not reached, and the destructor drops the temporary file, leaving path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = failure(path, file.errorString());
        return Replaced::NotCreated;
    }
    if (file.write(bytes) == bytes.size() && file.commit())
        return Replaced::Done;
    error = failure(path, file.errorString());
    return Replaced::NotWritten;
}

std::optional<QByteArray> PrivateFile::readBounded(const QString &path, qint64 maxBytes,
                                                   QString &error)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        error = failure(path, QStringLiteral("not a readable plain file"));
        return std::nullopt;
    }
    // Asking for one byte more than allowed tells a file of exactly maxBytes from a larger one
    // without reading the rest.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        error = failure(path, QStringLiteral("larger than %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

QString PrivateFile::distrustReason(const QString &)
{
    // Owner and mode bits are not examined on this platform, so no path draws an objection.
    return QString();
}

#endif

} // namespace kv
