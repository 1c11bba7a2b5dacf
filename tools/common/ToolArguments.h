#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace kv {

// Parses a tool's arguments with the options already added to parser. False
// when the tool should not run: help is set for --help (message holds the help
// text), otherwise message says what is wrong. Positional arguments are refused.
bool parseToolArguments(QCommandLineParser &parser, const QCommandLineOption &helpOption,
                        const QStringList &arguments, bool &help, QString &message);

} // namespace kv
