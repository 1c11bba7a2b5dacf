/*
 * Runs a program through QProcess and gathers its standard output in one growing string.
 * waitUntil(), waitForExit() and output() move pending bytes there through collect(), so
 * conditions are tested on the text since the start and not on the latest piece.
 */
#include "ChildProgram.h"

#include <QDeadlineTimer>

namespace kv::test {

namespace {

constexpr int POLL_MS = 200;
constexpr int KILL_WAIT_MS = 5000;

} // namespace

// May block for about ten seconds: five after the polite request, five more after kill().
ChildProgram::~ChildProgram()
{
    if (_process.state() != QProcess::NotRunning && !terminate(KILL_WAIT_MS))
        kill();
}

void ChildProgram::setEnvironment(const QProcessEnvironment &environment)
{
    _process.setProcessEnvironment(environment);
}

void ChildProgram::setWorkingDirectory(const QString &directory)
{
    _process.setWorkingDirectory(directory);
}

bool ChildProgram::start(const QString &program, const QStringList &arguments)
{
    // The program's error output goes straight to the test's own and is not part of _output.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(program, arguments);
    return _process.waitForStarted(DEFAULT_TIMEOUT_MS);
}

void ChildProgram::collect()
{
    _output += QString::fromUtf8(_process.readAllStandardOutput());
}

bool ChildProgram::waitUntil(const std::function<bool(const QString &)> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        collect();
        if (done(_output))
            return true;
        // Checked after the output, so text printed just before the program ended still counts.
        if (deadline.hasExpired() || _process.state() == QProcess::NotRunning)
            return false;
        _process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), POLL_MS)));
    }
}

bool ChildProgram::waitForOutput(const QString &text, int timeoutMs)
{
    return waitUntil([&text](const QString &output) { return output.contains(text); }, timeoutMs);
}

QRegularExpressionMatch ChildProgram::waitForMatch(const QRegularExpression &pattern, int timeoutMs)
{
    waitUntil([&pattern](const QString &output) { return pattern.match(output).hasMatch(); },
              timeoutMs);
    // Matched again on the final text; after a time-out the result simply has no match.
    return pattern.match(_output);
}

bool ChildProgram::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the look at the
    // state first.
    const bool ended =
        _process.state() == QProcess::NotRunning || _process.waitForFinished(timeoutMs);
    collect();
    return ended;
}

bool ChildProgram::terminate(int timeoutMs)
{
    if (_process.state() == QProcess::NotRunning)
        return true;
    _process.terminate();
    return waitForExit(timeoutMs);
}

void ChildProgram::kill()
{
    _process.kill();
    _process.waitForFinished(KILL_WAIT_MS);
}

QString ChildProgram::output()
{
    collect();
    return _output;
}

int ChildProgram::exitCode() const
{
    return _process.exitCode();
}

bool ChildProgram::exitedNormally() const
{
    return _process.exitStatus() == QProcess::NormalExit;
}

} // namespace kv::test
