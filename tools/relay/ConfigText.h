#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// A configuration file's bytes as UTF-8: UTF-16 (either byte order) when the
// file starts with its byte order mark, as Windows editors and PowerShell
// write it, converted; a UTF-8 byte order mark dropped; anything else as it
// is. Nothing when the UTF-16 is not valid (never replaced silently).
std::optional<QByteArray> configFileUtf8(const QByteArray &bytes);

// A double-quoted value's text. Backslashes stand for themselves, so Windows
// paths need no doubling, except before a double quote: \" is a quote in the
// text, and 2n backslashes before the closing quote stand for n
// ("C:\Temp\\" is C:\Temp\). Nothing, with the problem in words, when the
// quotes do not close or text follows them.
std::optional<QString> unquotedConfigValue(const QString &value, QString &problem);

} // namespace kv
