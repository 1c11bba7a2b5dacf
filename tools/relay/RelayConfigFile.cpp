/*
 * Reads a configuration file in one pass and gives either all its settings or one error, never a
 * part of them. The file's bytes are read only after the distrust check, then turned into UTF-8
 * and cut into lines. Each line is decoded, split at its equals sign and checked before its value
 * is stored. The first fault ends the reading, so the error names the earliest bad line.
 */
#include "RelayConfigFile.h"

#include "ConfigText.h"
#include "FileText.h"
#include "PrivateFile.h"

namespace kv {

namespace {

// Long enough for any key of the file; a longer one is shown shortened.
constexpr int SHOWN_KEY_LENGTH = 40;

// A key as an error names it, quoted: whole, or its start and its length.
QString shownKey(const QString &key)
{
    // Keeps an error readable when a line is far from a setting: a key of 50 characters shows its
    // first 40, then "..." and "(50 characters)".
    if (key.size() <= SHOWN_KEY_LENGTH)
        return QStringLiteral("\"%1\"").arg(key);
    return QStringLiteral("\"%1...\" (%2 characters)")
        .arg(key.left(SHOWN_KEY_LENGTH))
        .arg(key.size());
}

} // namespace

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

    // Must come before the cut into lines, which looks at single bytes: in UTF-16 a byte equal to
    // LF or CR can be half of another character.
    const std::optional<QByteArray> utf8 = configFileUtf8(*bytes);
    if (!utf8) {
        error = QStringLiteral("%1: not valid UTF-16").arg(path);
        return std::nullopt;
    }

    RelayConfigFile file;
    // The number of the line that set each key, for the message about a second one.
    QHash<QString, int> firstLine;
    const QList<QByteArray> lines = fileLines(*utf8);
    for (int number = 1; number <= lines.size(); ++number) {
        const QString where = QStringLiteral("%1:%2").arg(path).arg(number);
        QString problem;
        const std::optional<QString> text = fileLineText(lines[number - 1], problem);
        if (!text) {
            error = QStringLiteral("%1: the line %2").arg(where, problem);
            return std::nullopt;
        }
        // Trimmed first, so an indented comment is still known by its first character.
        const QString line = text->trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1Char(';')) || line == QLatin1String("[General]"))
            continue;
        // Only the first equals sign splits, so "A=b=c" sets A to "b=c". Index 0 is refused along
        // with -1, since "=b" has no key.
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            error = QStringLiteral("%1: not a KEY=VALUE line").arg(where);
            return std::nullopt;
        }
        const QString key = line.left(equals).trimmed();
        // Trimmed before the quotes are taken off, so spaces inside the quotes stay part of the
        // value.
        QString value = line.mid(equals + 1).trimmed();
        if (!keys.contains(key)) {
            error = QStringLiteral("%1: unknown key %2").arg(where, shownKey(key));
            return std::nullopt;
        }
        if (firstLine.contains(key)) {
            error = QStringLiteral("%1: \"%2\" is set again (first on line %3)")
                        .arg(where, key)
                        .arg(firstLine.value(key));
            return std::nullopt;
        }
        firstLine.insert(key, number);
        file._places.insert(key, where);
        // unquotedConfigValue() starts at index 1 and takes the opening quote for granted, so it
        // is tested here.
        if (value.startsWith(QLatin1Char('"'))) {
            const std::optional<QString> quoted = unquotedConfigValue(value, problem);
            if (!quoted) {
                error = QStringLiteral("%1: the value of \"%2\" %3").arg(where, key, problem);
                return std::nullopt;
            }
            value = *quoted;
        } else if (value.contains(QLatin1Char(','))) {
            // Only unquoted values get here; within quotes a comma is ordinary text.
            error = QStringLiteral("%1: the value of \"%2\" has a comma; put it in double quotes")
                        .arg(where, key);
            return std::nullopt;
        }
        // Measured after unquoting, so quotes and escaping backslashes do not count; exactly
        // MAX_VALUE characters still pass.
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
