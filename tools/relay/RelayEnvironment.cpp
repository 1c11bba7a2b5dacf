#include "RelayEnvironment.h"

#include <QDir>

namespace kv {

namespace {

constexpr const char *STATE_FOLDER = "kv-relay";

} // namespace

QString relayStateDirectory(const QProcessEnvironment &environment)
{
#ifdef _WIN32
    const QString local = environment.value(QStringLiteral("LOCALAPPDATA"));
    if (local.isEmpty())
        return QString();
    return QDir::cleanPath(QDir::fromNativeSeparators(local) + QLatin1Char('/') +
                           QLatin1String(STATE_FOLDER));
#else
    const QString systemd = environment.value(QStringLiteral("STATE_DIRECTORY"));
    if (!systemd.isEmpty())
        return systemd.section(QLatin1Char(':'), 0, 0);
    QString base = environment.value(QStringLiteral("XDG_STATE_HOME"));
    if (base.isEmpty()) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            return QString();
        base = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(STATE_FOLDER));
#endif
}

QString relayOutputLine(const QProcessEnvironment &environment, const QDateTime &when,
                        const QString &text)
{
    if (environment.contains(QStringLiteral("JOURNAL_STREAM")))
        return text + QLatin1Char('\n');
    const QDateTime stamped = when.toOffsetFromUtc(when.offsetFromUtc());
    return stamped.toString(Qt::ISODate) + QLatin1Char(' ') + text + QLatin1Char('\n');
}

} // namespace kv
