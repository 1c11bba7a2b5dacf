#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace kv {

// Parses a tool's arguments with the options already added to parser, and
// adds --version. False when the tool should not run: help is set for --help
// and --version (message holds the text to print), otherwise message says
// what is wrong. Positional arguments are refused.
bool parseToolArguments(QCommandLineParser &parser, const QCommandLineOption &helpOption,
                        const QStringList &arguments, bool &help, QString &message);

} // namespace kv
