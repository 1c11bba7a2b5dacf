#include "AutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <QSettings>
#else
#include <QSaveFile>
#include <QStandardPaths>
#endif

namespace kv {

namespace {

#ifdef Q_OS_WIN
const QString RUN_KEY =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

QString quoted(const QString &program)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"');
}
#else
// The program that starts a program whose path has a % in it (see quoted()).
constexpr const char *ENV_PROGRAM = "/usr/bin/env";

// A string value of a desktop entry: backslash, and the line ends that
// would end the value, escaped.
QString stringValue(const QString &text)
{
    QString value;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            value += QLatin1String("\\r");
        else
            value += c;
    }
    return value;
}

// The program as the first word of an Exec value: in double quotes, with ",
// `, $ and \ escaped by a backslash and % doubled, then escaped as every
// string value is. Readers undo these steps the other way round: the string
// escapes, the % field codes, the quoting.
QString quoted(const QString &program)
{
    QString word;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            word += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            word += QLatin1Char('%');
        word += c;
    }
    const QString exec = stringValue(QLatin1Char('"') + word + QLatin1Char('"'));
    // GLib looks for the entry's program before it turns %% back into %, and
    // drops an entry whose program it cannot find: such a path goes to env.
    return program.contains(QLatin1Char('%')) ? QLatin1String(ENV_PROGRAM) + QLatin1Char(' ') + exec
                                              : exec;
}
#endif

} // namespace

AutostartEntry::AutostartEntry()
    : AutostartEntry(QCoreApplication::applicationFilePath(), QCoreApplication::applicationName())
{
}

AutostartEntry::AutostartEntry(const QString &program, const QString &name)
    : _program(program), _name(name)
{
}

QString AutostartEntry::command() const
{
    return quoted(_program) + QLatin1Char(' ') + QLatin1String(MINIMISED_OPTION);
}

#ifdef Q_OS_WIN

bool AutostartEntry::isEnabled() const
{
    return QSettings(RUN_KEY, QSettings::NativeFormat).contains(_name);
}

bool AutostartEntry::setEnabled(bool enabled)
{
    QSettings run(RUN_KEY, QSettings::NativeFormat);
    if (enabled)
        run.setValue(_name, command());
    else
        run.remove(_name);
    run.sync();
    return run.status() == QSettings::NoError;
}

#else

QString AutostartEntry::filePath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + _name + QStringLiteral(".desktop");
}

bool AutostartEntry::isEnabled() const
{
    return QFile::exists(filePath());
}

bool AutostartEntry::setEnabled(bool enabled)
{
    const QString path = filePath();
    if (!enabled)
        return !QFile::exists(path) || QFile::remove(path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Replaced as a whole: a reader never sees half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Icon=%3\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(QStringLiteral("Korvane Vantix"), command(), _name);
    file.write(entry.toUtf8());
    return file.commit();
}

#endif

} // namespace kv
