/*
 * Fits the relay to whatever started it: finds the folder for its state, tells whether a
 * descriptor leads to the journal, and shapes output lines to suit. A line's priority is worked
 * out from its opening words alone. The functions keep nothing between calls; the environment and
 * the journal flag are handed in each time.
 */
#include "RelayEnvironment.h"

#include "ConfigDirectory.h"
#include "LineText.h"

#include <sys/stat.h>

namespace kv {

namespace {

constexpr const char *STATE_FOLDER = "kv-relay";

// Order counts in the table of these: "Team: Maximum connections" has to stand before "Team: ", or
// a full team would be classed as an error.
struct PriorityRule
{
    const char *start;
    LinePriority priority;
};

// The first rule whose text starts the line wins.
constexpr PriorityRule PRIORITY_RULES[] = {
    {"error: ", LinePriority::Error},
    {"Error: ", LinePriority::Error},
    {"connection: ", LinePriority::Notice},
    {"cause: ", LinePriority::Warning},
    // Each of these ends the relay but a full team, which is tried again.
    {"Login: ", LinePriority::Error},
    {"Team: Maximum connections", LinePriority::Warning},
    {"Team: ", LinePriority::Error},
    {"Team Invites: ", LinePriority::Warning},
    {"Warning: ", LinePriority::Warning},
    {"Request Failed: ", LinePriority::Warning},
    {"keepalive: ", LinePriority::Warning},
    {"UDP: Failing", LinePriority::Warning},
    {"UDP: Down", LinePriority::Warning},
    {"status: Disconnected", LinePriority::Notice},
    {"reconnecting in ", LinePriority::Notice},
    {"Team full, retrying", LinePriority::Notice},
};

} // namespace

QString relayStateDirectory(const QProcessEnvironment &environment)
{
    const QString systemd = environment.value(QStringLiteral("STATE_DIRECTORY"));
    // The variable may list several folders with colons between them: "/a:/b" gives "/a".
    if (!systemd.isEmpty())
        return systemd.section(QLatin1Char(':'), 0, 0);
    return stateDirectory(environment, QLatin1String(STATE_FOLDER));
}

LinePriority linePriority(const QString &text)
{
    // The comparison is case-sensitive and looks at the start only, so a new wording of a line
    // needs its own rule or falls to Info.
    for (const PriorityRule &rule : PRIORITY_RULES) {
        if (text.startsWith(QLatin1String(rule.start)))
            return rule.priority;
    }
    return LinePriority::Info;
}

bool isJournalStream(const QProcessEnvironment &environment, int fd)
{
    const QStringList parts =
        environment.value(QStringLiteral("JOURNAL_STREAM")).split(QLatin1Char(':'));
    // An unset variable splits into one empty part and ends here.
    if (parts.size() != 2)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = parts[0].toULongLong(&deviceOk);
    const qulonglong inode = parts[1].toULongLong(&inodeOk);
    struct stat status
    {
    };
    // fstat() runs only once both numbers have parsed, and fails for a descriptor that is not
    // open.
    if (!deviceOk || !inodeOk || ::fstat(fd, &status) != 0)
        return false;
    // Both have to match, since an inode number is unique only within its device.
    return qulonglong(status.st_dev) == device && qulonglong(status.st_ino) == inode;
}

QString journalPrefix(bool journal, LinePriority priority)
{
    // Relies on the enumerators having the syslog numbers as their values: Error gives "<3>".
    return journal ? QStringLiteral("<%1>").arg(int(priority)) : QString();
}

QString relayOutputLine(bool journal, const QDateTime &when, const QString &text)
{
    const QString safe = lineSafe(text);
    // The priority is taken from the text as it came, not from its lineSafe() form, so the rules
    // match the original wording.
    if (journal)
        return journalPrefix(true, linePriority(text)) + safe + QLatin1Char('\n');
    // Qt::ISODate writes no offset for a plain local time; giving the time a fixed offset makes it
    // print one, such as +02:00.
    const QDateTime stamped = when.toOffsetFromUtc(when.offsetFromUtc());
    return stamped.toString(Qt::ISODate) + QLatin1Char(' ') + safe + QLatin1Char('\n');
}

} // namespace kv
