#include "WindowCommandLine.h"

#include "KvVersion.h"

#include <QCommandLineParser>

#include <cstring>

namespace kv {

bool WindowCommandLine::asksForText(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

WindowCommandLine::Outcome WindowCommandLine::handle(const QStringList &arguments,
                                                    QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Desktop client of the Korvane telemetry relay service: logs in to a team and "
           "re-sends the telemetry of its radios to the local telemetry server. Qt's own "
           "options, such as -platform NAME, apply as well."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption minimised(
        QStringLiteral("minimised"),
        tr("Start hidden in the system tray (minimised when there is no tray), as the "
           "desktop session's autostart does."));
    parser.addOption(minimised);
    const QString program = QCoreApplication::applicationName();
    if (!parser.parse(arguments)) {
        err << program << ": " << parser.errorText() << '\n'
            << tr("Try \"%1 --help\".").arg(program) << '\n';
        return {1};
    }
    // The parser offers --help-all as well; Qt's options are in the description.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        out << parser.helpText();
        return {0};
    }
    if (parser.isSet(version)) {
        out << program << ' ' << KV_VERSION << '\n';
        return {0};
    }
    if (!parser.positionalArguments().isEmpty()) {
        err << program << ": "
            << tr("unexpected argument \"%1\"").arg(parser.positionalArguments().first()) << '\n'
            << tr("Try \"%1 --help\".").arg(program) << '\n';
        return {1};
    }
    return {std::nullopt, parser.isSet(minimised)};
}

} // namespace kv
