#include "ConfigDirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace kv {

QString configDirectory()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation);
    return locations.isEmpty() ? QString() : locations.first();
}

bool ensureConfigDirectory()
{
    const QString dir = configDirectory();
    return !dir.isEmpty() && QDir().mkpath(dir);
}

} // namespace kv
