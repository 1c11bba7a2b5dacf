/*
 * Redirects the per-user folders through environment variables in the constructor and puts the old
 * values back in the destructor. The path methods then ask Qt or build the path from the temporary
 * directory, so their results hold only during the object's lifetime. The variables and Qt's test
 * mode belong to the whole process, so two overlapping objects must end in the reverse order of
 * their creation.
 */
#include "TempConfigDir.h"

#include "ConfigDirectory.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QtGlobal>

namespace kv::test {

namespace {
// The path methods rely on Qt looking these variables up anew at each call.
constexpr const char *CONFIG_HOME = "XDG_CONFIG_HOME";
constexpr const char *CACHE_HOME = "XDG_CACHE_HOME";
constexpr const char *STATE_HOME = "XDG_STATE_HOME";

// Puts back a variable as it was.
void restore(const char *name, const QByteArray &value, bool wasSet)
{
    // A variable that was unset has to be removed, since setting it to an empty value would leave
    // it present.
    if (wasSet)
        qputenv(name, value);
    else
        qunsetenv(name);
}
} // namespace

// Whether each variable was set is stored beside its value, because qgetenv() returns an empty
// array both for an unset and for an empty variable.
TempConfigDir::TempConfigDir()
    : _previous(qgetenv(CONFIG_HOME)), _hadPrevious(qEnvironmentVariableIsSet(CONFIG_HOME)),
      _previousCache(qgetenv(CACHE_HOME)), _hadPreviousCache(qEnvironmentVariableIsSet(CACHE_HOME)),
      _previousState(qgetenv(STATE_HOME)), _hadPreviousState(qEnvironmentVariableIsSet(STATE_HOME)),
      _previousTestMode(QStandardPaths::isTestModeEnabled())
{
    // Test mode would redirect the location to ~/.qttest and ignore the variable.
    QStandardPaths::setTestModeEnabled(false);
    // The configuration home is the directory itself; cache and state get subfolders of it.
    qputenv(CONFIG_HOME, _dir.path().toLocal8Bit());
    qputenv(CACHE_HOME, (_dir.path() + QStringLiteral("/cache")).toLocal8Bit());
    qputenv(STATE_HOME, (_dir.path() + QStringLiteral("/state")).toLocal8Bit());
#ifdef Q_OS_WIN
    // Qt reads the known folders there, not the variables: the programs'
    // folder (settings and logs alike on Windows) is set instead.
    setConfigDirectory(appConfigDir());
#endif
}

TempConfigDir::~TempConfigDir()
{
    restore(CONFIG_HOME, _previous, _hadPrevious);
    restore(CACHE_HOME, _previousCache, _hadPreviousCache);
    restore(STATE_HOME, _previousState, _hadPreviousState);
    QStandardPaths::setTestModeEnabled(_previousTestMode);
#ifdef Q_OS_WIN
    setConfigDirectory(QString());
#endif
}

QString TempConfigDir::appConfigDir() const
{
#ifdef Q_OS_WIN
    return _dir.path() + QLatin1Char('/') + QCoreApplication::applicationName();
#endif
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    // The first location is the user's own one; system-wide directories follow it.
    return locations.isEmpty() ? QString() : locations.first();
}

QString TempConfigDir::appCacheDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString TempConfigDir::appStateDir() const
{
#ifdef Q_OS_WIN
    return appConfigDir();
#endif
    // Repeats the state path that the constructor puts into the environment, so the two must
    // change together.
    return _dir.path() + QStringLiteral("/state/") + QCoreApplication::applicationName();
}

QString TempConfigDir::filePath(const QString &name) const
{
    return appConfigDir() + QLatin1Char('/') + name;
}

} // namespace kv::test
