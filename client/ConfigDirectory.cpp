/*
 * Finds the configuration directory and creates it on request. A directory set by
 * setConfigDirectory() wins over Qt's standard location; with neither, the path is empty.
 */
#include "ConfigDirectory.h"

#include "PrivateFile.h"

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

bool ensureConfigDirectory(QString *error)
{
    const QString dir = configDirectory();
    QString reason = QStringLiteral("no folder for per-user files");
    // An empty path skips makeDirectory(), so the reason set above is the one reported.
    const bool made = !dir.isEmpty() && PrivateFile::makeDirectory(dir, reason);
    if (!made && error)
        *error = reason;
    return made;
}

} // namespace kv
