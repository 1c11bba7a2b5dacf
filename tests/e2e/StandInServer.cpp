/*
 * Controls a server process that is started detached, through files in one directory. The wrapper
 * script records the process id and sends output and summary to files; the other methods read
 * these afresh on each call and poll, as there is no process handle to wait on. A file that does
 * not exist yet reads as empty, which gives process id 0 and an empty summary.
 */
#include "StandInServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace kv::test {

namespace {

constexpr int POLL_MS = 20;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Polls until done() holds; false on time-out.
template <class Done> bool pollUntil(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(POLL_MS);
    }
    return true;
}

// Closes the quotes around an inner quote and reopens them: it's becomes 'it'\''s'.
QByteArray shellQuoted(const QString &text)
{
    QByteArray quoted = text.toLocal8Bit();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

StandInServer::StandInServer(const QString &directory, const QString &receiverProgram)
    : _directory(directory), _receiverProgram(receiverProgram)
{
}

// Kills at once, without asking for a summary, and waits up to five seconds for the process to go.
StandInServer::~StandInServer()
{
    const long id = pid();
    if (id > 0 && running()) {
        ::kill(pid_t(id), SIGKILL);
        pollUntil([this] { return !running(); }, 5000);
    }
}

QString StandInServer::path(const char *name) const
{
    return _directory + QLatin1Char('/') + QLatin1String(name);
}

QString StandInServer::wrapperPath() const
{
    return path("server.sh");
}

bool StandInServer::writeWrapper()
{
    QFile file(wrapperPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // exec keeps the shell's process id, so the number written by echo is the receiver's own. "$@"
    // passes on the arguments given to the wrapper.
    const QByteArray script = "#!/bin/sh\n"
                              "echo $$ > " +
                              shellQuoted(path("server.pid")) + "\nexec " +
                              shellQuoted(_receiverProgram) + " --duration " +
                              QByteArray::number(MAX_RUNNING_SECONDS) + " --json " +
                              shellQuoted(path("summary.json")) + " \"$@\" > " +
                              shellQuoted(path("server.out")) + " 2>&1\n";
    return file.write(script) == script.size() && file.flush() &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

long StandInServer::pid() const
{
    return readAll(path("server.pid")).trimmed().toLong();
}

bool StandInServer::running() const
{
    // A finished child of the detached start is reaped by init, not by us.
    const long id = pid();
    // Signal 0 only tests whether the process exists. The check for a positive id matters because
    // kill() takes 0 and negative numbers as process groups.
    return id > 0 && ::kill(pid_t(id), 0) == 0;
}

bool StandInServer::waitUntilReady(int timeoutMs)
{
    return pollUntil([this] { return output().contains(QLatin1String("ready: ")); }, timeoutMs);
}

bool StandInServer::stop(int timeoutMs)
{
    const long id = pid();
    if (id <= 0 || ::kill(pid_t(id), SIGTERM) != 0)
        return false;
    // Waits for both: the process gone and a summary that parses. A half-written file gives an
    // empty object and keeps the poll going.
    return pollUntil([this] { return !running() && !summary().isEmpty(); }, timeoutMs);
}

QJsonObject StandInServer::summary() const
{
    return QJsonDocument::fromJson(readAll(path("summary.json"))).object();
}

QString StandInServer::output() const
{
    return QString::fromUtf8(readAll(path("server.out")));
}

} // namespace kv::test
