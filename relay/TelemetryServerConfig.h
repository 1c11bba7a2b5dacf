#pragma once

#include "RelayPort.h"

#include <QCoreApplication>
#include <QString>
#include <QTemporaryFile>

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
// compiled-in templates, written to "XXXXXXXXXX.q7cfg" in the working
// directory (or the one set) by launch(), which then starts the server with "-f" and the
// file. The file is removed when the object is destroyed. The server gets
// the environment without PASSWORD_ENV, and no socket or file of ours.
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

    // Where the product installs the server on this platform (the CMake cache
    // variable KV_DEFAULT_TELEMETRY_SERVER); the default program path.
    static QString defaultServerProgram();
    // The message shown for status(); empty for Success.
    QString statusMessage() const;

    // Builds the content; status() is then Success or ResourceUnavailable.
    // Radios without a usable port (see relayPortFor) are left out; a radio
    // listed twice gets one item.
    TelemetryServerConfig(const QString &addressName, const QString &team, const int32_t *serials,
                          unsigned count, uint16_t basePort = UDP_BASE_PORT);

    void setServerProgram(const QString &path) { _serverProgram = path; }
    // Where launch() writes the file; empty (the default) is the working
    // directory. A directory that does not exist is created.
    void setDirectory(const QString &directory) { _directory = directory; }
    QString serverProgram() const { return _serverProgram; }

    // Writes the file and starts the server; does nothing unless status()
    // is Success.
    void launch();

    int status() const { return _status; }
    const QString &content() const { return _content; }
    // The file's full path once it has been created, else empty.
    QString filePath() const;

private:
    QString _content;
    int _status = Success;
    QTemporaryFile _file;
    QString _serverProgram = defaultServerProgram();
    QString _directory;
};

} // namespace kv
