#pragma once

#include "RelayPort.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

namespace kv {

// The environment variable that may hold the relay's password; the server is
// started without it.
constexpr const char *PASSWORD_ENV = "KV_PASSWORD";

// Text for an XML attribute value between double quotes: markup characters
// and everything outside printable ASCII become character references, so the
// value can neither end the attribute nor depend on the file's encoding.
QString xmlAttributeEscaped(const QString &text);

// The telemetry server's configuration for a team's radios: built from the
// compiled-in templates, written by launch() to FILE_NAME in the directory
// set (else the working directory), replacing the one before in one step,
// and then the server is started with "-f" and the file. The file stays
// when the object goes, since the server may read it at any time. The
// server gets the environment without PASSWORD_ENV, and no socket or file
// of ours.
class TelemetryServerConfig
{
    Q_DECLARE_TR_FUNCTIONS(TelemetryServerConfig)

public:
    enum Status
    {
        Success = 0,
        ResourceUnavailable = 1,
        ServerNotInstalled = 2,
        FileNotCreated = 3,
        FileNotWritten = 4,
        LaunchFailed = 5,
    };

    static constexpr const char *FILE_NAME = "telemetry-server.q7cfg";

    // Where the product installs the server on this platform (the CMake cache
    // variable KV_DEFAULT_TELEMETRY_SERVER); the default program path.
    static QString defaultServerProgram();
    // The program's absolute path: a bare name is looked up in PATH, any
    // other path taken from the working directory. Empty when not found.
    static QString resolveProgram(const QString &program);
    // The message shown for status(); empty for Success.
    QString statusMessage() const;

    // Builds the content; status() is then Success or ResourceUnavailable.
    // Radios without a usable port (see relayPortFor) are left out; a radio
    // listed twice gets one item.
    TelemetryServerConfig(const QString &addressName, const QString &team, const int32_t *serials,
                          unsigned count, uint16_t basePort = UDP_BASE_PORT);

    void setServerProgram(const QString &path) { _serverProgram = path; }
    // Where launch() writes the file; empty (the default) is the working
    // directory. A directory that does not exist is created 0700.
    void setDirectory(const QString &directory) { _directory = directory; }
    QString serverProgram() const { return _serverProgram; }
    // The absolute path launch() checked and started; empty until then.
    QString startedProgram() const { return _startedProgram; }

    // Resolves the program once, writes the file and starts exactly the
    // program checked; does nothing unless status() is Success.
    void launch();

    int status() const { return _status; }
    const QString &content() const { return _content; }
    // The file's full path once it has been written, else empty.
    QString filePath() const { return _filePath; }

private:
    // Writes the file; its status and, on failure, the reason.
    int writeFile(QString &error);

    QString _content;
    int _status = Success;
    QString _filePath;
    QString _startedProgram;
    QString _serverProgram = defaultServerProgram();
    QString _directory;
};

} // namespace kv
