#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace kv {

// Files and folders that only their owner may read or change, made the way
// a trusted daemon makes them: folders 0700 and files 0600 whatever the
// umask, never written through a symbolic link, a file replaced in one step
// only once every byte of the new one is on the disk. Files read are read
// without blocking (a FIFO or a device is refused) and up to a cap.
class PrivateFile
{
public:
    // Creates the folder and its missing parents, each new one 0700. An
    // existing folder must belong to this user (or to root); one that others
    // may enter or write into is set to 0700.
    static bool makeDirectory(const QString &path, QString &error);

    // Whether path is a folder of this user's that no one else may enter.
    static bool isPrivateFolder(const QString &path);

    // Opens the file at path for appending through file (not open), creating
    // it 0600 (an existing one is set to 0600). A symbolic link, a file that
    // is not a plain file and another user's file are refused.
    static bool openForAppend(QFile &file, const QString &path, QString &error);

    enum class Replaced
    {
        Done,
        NotCreated, // no new file could be made beside path
        NotWritten, // the new file could not be written whole
    };
    // Who may read a replaced file: its owner only (0600), or everyone
    // (0644) for a file with no secret that a reader of another account needs.
    enum class Readers
    {
        Owner,
        All,
    };
    // Writes bytes to a new file beside path, flushes it to the disk and
    // renames it over path. On any failure path is left as it was, the new
    // file is removed and error says why.
    static Replaced replace(const QString &path, const QByteArray &bytes, QString &error,
                            Readers readers = Readers::Owner);

    // The contents of a plain file of at most maxBytes, opened without
    // blocking; nothing and the reason otherwise.
    static std::optional<QByteArray> readBounded(const QString &path, qint64 maxBytes,
                                                 QString &error);

    // Why a file this program takes orders from must not be trusted: it
    // belongs to another user (root excepted) or others may write to it.
    // Empty when it may be trusted or does not exist.
    static QString distrustReason(const QString &path);
};

} // namespace kv
