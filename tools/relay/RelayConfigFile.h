#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// kv-relay's --config file: KEY=VALUE lines in UTF-8 (or UTF-16 with its
// byte order mark, configFileUtf8), ended by LF, CR LF or CR, blank lines and
// comments (starting with # or ;) between them, an optional [General] line.
// A value with a comma goes in double quotes (unquotedConfigValue). The file
// is read once, up to MAX_SIZE, and refused, with the line and the reason,
// when another user owns it or others may write to it, when a line holds a
// NUL byte or is not UTF-8, when a key is unknown or given twice, a quote
// does not close or a value is longer than MAX_VALUE characters.
class RelayConfigFile
{
public:
    static constexpr qint64 MAX_SIZE = 1024 * 1024;
    static constexpr int MAX_VALUE = 4096;

    // keys: the keys the file may set. Nothing and the reason on refusal.
    static std::optional<RelayConfigFile> read(const QString &path, const QStringList &keys,
                                               QString &error);

    bool contains(const QString &key) const { return _values.contains(key); }
    QString value(const QString &key) const { return _values.value(key); }
    // "FILE:LINE" of the key's line, for a message about its value.
    QString place(const QString &key) const { return _places.value(key); }

private:
    QHash<QString, QString> _values;
    QHash<QString, QString> _places;
};

} // namespace kv
