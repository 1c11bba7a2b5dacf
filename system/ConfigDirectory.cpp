/*
 * Picks the per-user folders for settings and logs, creates them on request and carries old logs
 * over. A folder given to setConfigDirectory overrides both choices; otherwise the settings follow
 * Qt's standard location and the logs follow the environment or, on Windows, the settings. LogFile
 * stores its path when it is constructed, so the override has to be set before that.
 */
#include "ConfigDirectory.h"

#include "PrivateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kv {

namespace {

// Set once at start-up, before other threads run; read only afterwards.
QString &chosenDirectory()
{
    // Built on the first call, so it exists even for code that runs during static initialisation.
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

namespace {

// The folder and its missing parents made 0700 (see PrivateFile).
bool makePrivateDirectory(const QString &dir, QString *error)
{
    QString reason = QStringLiteral("no folder for per-user files");
    // The empty test comes first, so the preset reason stands when there is no folder; otherwise
    // makeDirectory replaces it with its own.
    const bool made = !dir.isEmpty() && PrivateFile::makeDirectory(dir, reason);
    if (!made && error)
        *error = reason;
    return made;
}

} // namespace

bool ensureConfigDirectory(QString *error)
{
    return makePrivateDirectory(configDirectory(), error);
}

QString stateDirectory(const QProcessEnvironment &environment, const QString &folder)
{
#ifdef Q_OS_WIN
    const QString base =
        QDir::fromNativeSeparators(environment.value(QStringLiteral("LOCALAPPDATA")));
    if (base.isEmpty())
        return QString();
#else
    QString base = environment.value(QStringLiteral("XDG_STATE_HOME"));
    if (base.isEmpty()) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            return QString();
        base = home + QStringLiteral("/.local/state");
    }
#endif
    // cleanPath folds a doubled slash: base "/x/" and folder "app" give "/x/app".
    return QDir::cleanPath(base + QLatin1Char('/') + folder);
}

QString logDirectory()
{
    if (!chosenDirectory().isEmpty())
        return chosenDirectory();
#ifdef Q_OS_WIN
    return configDirectory();
#else
    // Tested before the environment is read, so XDG_STATE_HOME has no effect in a test run.
    if (QStandardPaths::isTestModeEnabled())
        return QDir::homePath() + QStringLiteral("/.qttest/state/") +
               QCoreApplication::applicationName();
    return stateDirectory(QProcessEnvironment::systemEnvironment(),
                          QCoreApplication::applicationName());
#endif
}

bool ensureLogDirectory(QString *error)
{
    return makePrivateDirectory(logDirectory(), error);
}

void moveOldLogs(const QStringList &fileNames)
{
    const QString from = configDirectory();
    const QString to = logDirectory();
    if (from.isEmpty() || to.isEmpty() || QDir(from) == QDir(to))
        return;
    const QDir old(from);
    const QDir now(to);
    for (const QString &name : fileNames) {
        // A log and its rotated copy move together, or not at all.
        const QStringList files{name, name + QStringLiteral(".1")};
        // Either file in the new folder blocks the pair: with only log.txt.1 there, the old
        // log.txt stays put. Opening a log creates its file, so call this before the logs are
        // opened.
        if (now.exists(files[0]) || now.exists(files[1]) || !ensureLogDirectory())
            continue;
        for (const QString &file : files) {
            if (old.exists(file))
                QFile::rename(old.filePath(file), now.filePath(file));
        }
    }
}

} // namespace kv
