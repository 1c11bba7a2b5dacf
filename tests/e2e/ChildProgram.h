#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace kv::test {

// A program run by an end-to-end test. Its standard output is collected;
// every wait is bounded, and the destructor ends the program if it still
// runs.
class ChildProgram
{
public:
    static constexpr int DEFAULT_TIMEOUT_MS = 20000;

    ChildProgram() = default;
    ~ChildProgram();
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    void setEnvironment(const QProcessEnvironment &environment);
    void setWorkingDirectory(const QString &directory);
    bool start(const QString &program, const QStringList &arguments);

    // Waits until done(output so far) holds; false on time-out or when the
    // program has ended without it.
    bool waitUntil(const std::function<bool(const QString &)> &done,
                   int timeoutMs = DEFAULT_TIMEOUT_MS);
    bool waitForOutput(const QString &text, int timeoutMs = DEFAULT_TIMEOUT_MS);
    // The first match of pattern, waiting for it as waitUntil() does.
    QRegularExpressionMatch waitForMatch(const QRegularExpression &pattern,
                                         int timeoutMs = DEFAULT_TIMEOUT_MS);
    // Waits for the program to end by itself; false on time-out.
    bool waitForExit(int timeoutMs = DEFAULT_TIMEOUT_MS);
    // SIGTERM, then a bounded wait; false when it did not end.
    bool terminate(int timeoutMs = DEFAULT_TIMEOUT_MS);
    // Ends it at once.
    void kill();

    QString output();
    // The running program's process id, 0 when it does not run.
    qint64 processId() const { return _process.processId(); }
    int exitCode() const;
    bool exitedNormally() const;

private:
    void collect();

    QProcess _process;
    QString _output;
};

} // namespace kv::test
