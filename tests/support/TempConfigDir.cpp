#include "TempConfigDir.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace kv::test {

namespace {
constexpr const char *CONFIG_HOME = "XDG_CONFIG_HOME";
constexpr const char *CACHE_HOME = "XDG_CACHE_HOME";
} // namespace

TempConfigDir::TempConfigDir()
    : _previous(qgetenv(CONFIG_HOME)), _hadPrevious(qEnvironmentVariableIsSet(CONFIG_HOME)),
      _previousCache(qgetenv(CACHE_HOME)), _hadPreviousCache(qEnvironmentVariableIsSet(CACHE_HOME)),
      _previousTestMode(QStandardPaths::isTestModeEnabled())
{
    // Test mode would redirect the location to ~/.qttest and ignore the variable.
    QStandardPaths::setTestModeEnabled(false);
    qputenv(CONFIG_HOME, _dir.path().toLocal8Bit());
    qputenv(CACHE_HOME, (_dir.path() + QStringLiteral("/cache")).toLocal8Bit());
}

TempConfigDir::~TempConfigDir()
{
    if (_hadPrevious)
        qputenv(CONFIG_HOME, _previous);
    else
        qunsetenv(CONFIG_HOME);
    if (_hadPreviousCache)
        qputenv(CACHE_HOME, _previousCache);
    else
        qunsetenv(CACHE_HOME);
    QStandardPaths::setTestModeEnabled(_previousTestMode);
}

QString TempConfigDir::appConfigDir() const
{
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

QString TempConfigDir::appCacheDir() const
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString TempConfigDir::filePath(const QString &name) const
{
    return appConfigDir() + QLatin1Char('/') + name;
}

} // namespace kv::test
