/*
 * Parses a tool's command line and folds help, version and error cases into one result with a
 * message, leaving printing and exiting to the caller.
 */
#include "ToolArguments.h"

#include <QCoreApplication>

namespace kv {

bool parseToolArguments(QCommandLineParser &parser, const QCommandLineOption &helpOption,
                        const QStringList &arguments, bool &help, QString &message)
{
    help = false;
    const QCommandLineOption versionOption = parser.addVersionOption();
    // Unlike process(), parse() neither prints nor exits on an error.
    if (!parser.parse(arguments)) {
        message = parser.errorText();
        return false;
    }
    // Tested before the version, so giving both options yields the help text.
    if (parser.isSet(helpOption)) {
        help = true;
        message = parser.helpText();
        return false;
    }
    if (parser.isSet(versionOption)) {
        help = true;
        message = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion());
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        message = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments()[0]);
        return false;
    }
    return true;
}

} // namespace kv
