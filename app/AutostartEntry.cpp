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
// An Exec argument of a desktop entry: quoted, with ", `, $ and \ escaped,
// and % doubled.
QString quoted(const QString &program)
{
    QString text;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        text += c;
    }
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + text + QLatin1Char('"');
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
