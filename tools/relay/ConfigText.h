#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// The text of a configuration file: UTF-8, or UTF-16 (either byte order)
// when the file starts with its byte order mark, as Windows editors and
// PowerShell write it; a UTF-8 byte order mark is dropped as well.
QString configFileText(const QByteArray &bytes);

// A double-quoted value's text. Backslashes stand for themselves, so Windows
// paths need no doubling, except before a double quote: \" is a quote in the
// text, and 2n backslashes before the closing quote stand for n
// ("C:\Temp\\" is C:\Temp\). Nothing when the value does not close with its
// quote at the end or holds a bare quote.
std::optional<QString> unquotedConfigValue(const QString &value);

} // namespace kv
