#include "RelayConfigFile.h"

#include "ConfigText.h"
#include "PrivateFile.h"

namespace kv {

std::optional<RelayConfigFile> RelayConfigFile::read(const QString &path, const QStringList &keys,
                                                     QString &error)
{
    const QString distrust = PrivateFile::distrustReason(path);
    if (!distrust.isEmpty()) {
        error = QStringLiteral("refusing the configuration file %1").arg(distrust);
        return std::nullopt;
    }
    QString reason;
    const std::optional<QByteArray> bytes = PrivateFile::readBounded(path, MAX_SIZE, reason);
    if (!bytes) {
        error = QStringLiteral("cannot read the configuration file %1").arg(reason);
        return std::nullopt;
    }

    RelayConfigFile file;
    QHash<QString, int> firstLine;
    const QStringList lines = configFileText(*bytes).split(QLatin1Char('\n'));
    for (int number = 1; number <= lines.size(); ++number) {
        const QString line = lines[number - 1].trimmed();
        const QString where = QStringLiteral("%1:%2").arg(path).arg(number);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')) || line == QLatin1String("[General]"))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            error = QStringLiteral("%1: not a KEY=VALUE line").arg(where);
            return std::nullopt;
        }
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        if (!keys.contains(key)) {
            error = QStringLiteral("%1: unknown key \"%2\"").arg(where, key);
            return std::nullopt;
        }
        if (firstLine.contains(key)) {
            error = QStringLiteral("%1: \"%2\" is set again (first on line %3)")
                        .arg(where, key)
                        .arg(firstLine.value(key));
            return std::nullopt;
        }
        firstLine.insert(key, number);
        if (value.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> text = unquotedConfigValue(value);
            if (!text) {
                error =
                    QStringLiteral("%1: the value of \"%2\" has an unclosed quote").arg(where, key);
                return std::nullopt;
            }
            value = *text;
        } else if (value.contains(QLatin1Char(','))) {
            error = QStringLiteral("%1: the value of \"%2\" has a comma; put it in double quotes")
                        .arg(where, key);
            return std::nullopt;
        }
        if (value.size() > MAX_VALUE) {
            error = QStringLiteral("%1: the value of \"%2\" is longer than %3 characters")
                        .arg(where, key)
                        .arg(MAX_VALUE);
            return std::nullopt;
        }
        file._values.insert(key, value);
    }
    return file;
}

} // namespace kv
