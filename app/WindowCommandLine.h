#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <optional>

namespace kv {

// The window's command line: --help and --version print their text and end
// the program; --minimised starts it in the tray (minimised without one). Qt's options (-platform,
// -style, ...) are QApplication's, which takes them out of the arguments.
class WindowCommandLine
{
    Q_DECLARE_TR_FUNCTIONS(kv::WindowCommandLine)

public:
    // The arguments without Qt's own window options (-platform NAME,
    // -style=NAME, ...), which QApplication takes; so the rest can be
    // checked before a platform plugin loads, with no display.
    static QStringList withoutQtOptions(const QStringList &arguments);
    struct Outcome
    {
        // Set when the program ends here, after the help or version on out
        // or the reason on err; unset when the window should run.
        std::optional<int> exitCode;
        bool minimised = false;
    };

    static Outcome handle(const QStringList &arguments, QTextStream &out, QTextStream &err);
};

} // namespace kv
