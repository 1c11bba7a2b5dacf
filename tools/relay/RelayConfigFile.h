#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// kv-relay's --config file: KEY=VALUE lines, blank lines and comments
// (starting with # or ;) between them, an optional [General] line. A value
// with a comma goes in double quotes (unquotedConfigValue); the file may be
// UTF-16 with its byte order mark (configFileText).
// The file is read once, up to MAX_SIZE, and refused when another user owns
// it or others may write to it, when a key is unknown or given twice, or a
// value is longer than MAX_VALUE characters.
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

private:
    QHash<QString, QString> _values;
};

} // namespace kv
