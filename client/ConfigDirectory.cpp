#include "ConfigDirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace kv {

namespace {

// Set once at start-up, before other threads run; read only afterwards.
QString &chosenDirectory()
{
    static QString directory;
    return directory;
}

} // namespace

QString configDirectory()
{
    if (!chosenDirectory().isEmpty())
        return chosenDirectory();
    const QStringList locations =
        QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

void setConfigDirectory(const QString &directory)
{
    chosenDirectory() = directory;
}

bool ensureConfigDirectory()
{
    const QString dir = configDirectory();
    return !dir.isEmpty() && QDir().mkpath(dir);
}

} // namespace kv
