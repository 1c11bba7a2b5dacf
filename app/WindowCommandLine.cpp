#include "WindowCommandLine.h"

#include "KvVersion.h"

#include <QCommandLineParser>

#include <algorithm>
#include <iterator>

namespace kv {

namespace {

// QGuiApplication's and QApplication's options, with one dash or two.
const char *const QT_OPTIONS_WITH_VALUE[] = {"platform",
                                             "platformpluginpath",
                                             "platformtheme",
                                             "plugin",
                                             "qwindowgeometry",
                                             "geometry",
                                             "qwindowtitle",
                                             "title",
                                             "qwindowicon",
                                             "icon",
                                             "session",
                                             "display",
                                             "name",
                                             "dialogs",
                                             "style",
                                             "stylesheet"};
const char *const QT_FLAGS[] = {"reverse", "widgetcount", "testability",
                                "nograb",  "dograb",      "sync"};

// The option's name without its dashes or its "=value"; empty for a text
// that is no option.
QString optionName(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return QString();
    const QString bare = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return bare.section(QLatin1Char('='), 0, 0);
}

template <size_t N> bool isOneOf(const QString &name, const char *const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char *known) { return name == QLatin1String(known); });
}

} // namespace

QStringList WindowCommandLine::withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const QString name = i == 0 ? QString() : optionName(argument);
        if (isOneOf(name, QT_FLAGS) || name.startsWith(QLatin1String("qmljsdebugger")))
            continue;
        if (isOneOf(name, QT_OPTIONS_WITH_VALUE)) {
            // "-style NAME" takes the next argument; "-style=NAME" has it.
            if (!argument.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        kept << argument;
    }
    return kept;
}

WindowCommandLine::Outcome WindowCommandLine::handle(const QStringList &arguments, QTextStream &out,
                                                     QTextStream &err)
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
