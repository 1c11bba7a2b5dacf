#pragma once

#include <QString>

#include <cstdint>

namespace kv {

// The client's few settings: a QSettings file in the configuration directory,
// each value overridable from the environment for scripted runs.
class Settings
{
public:
    // Keys in the settings file.
    static constexpr const char *SERVICE_HOST_KEY = "service/host";
    static constexpr const char *SERVICE_PORT_KEY = "service/port";
    static constexpr const char *DOWNLOAD_ADDRESS_KEY = "service/downloadAddress";
    static constexpr const char *TELEMETRY_SERVER_KEY = "telemetryServer/program";
    static constexpr const char *SILENCE_THRESHOLD_KEY = "traffic/silenceSeconds";
    static constexpr const char *CONNECT_TIMEOUT_KEY = "service/connectTimeoutSeconds";

    // Environment variables that take precedence over the file.
    static constexpr const char *SERVICE_HOST_ENV = "KV_SERVICE_HOST";
    static constexpr const char *SERVICE_PORT_ENV = "KV_SERVICE_PORT";
    static constexpr const char *DOWNLOAD_ADDRESS_ENV = "KV_DOWNLOAD_ADDRESS";
    static constexpr const char *TELEMETRY_SERVER_ENV = "KV_TELEMETRY_SERVER";

    static constexpr int DEFAULT_SILENCE_THRESHOLD_MS = 5000;

    static constexpr const char *FILE_NAME = "settings.ini";

    // Reads the file in the configuration directory once.
    Settings();
    // Reads the given file. A file that belongs to another user or that
    // others may write to is not read: the defaults and the environment
    // apply, and refusal() says why.
    explicit Settings(const QString &filePath);

    // Why the file was not read; empty when it was (or does not exist).
    QString refusal() const { return _refusal; }

    static QString defaultFilePath();

    QString serviceHost() const { return _serviceHost; }
    uint16_t servicePort() const { return _servicePort; }
    // Whether the environment sets the service's host or port (a scripted
    // run), which then holds over any choice in the login dialog.
    bool serviceFromEnvironment() const { return _serviceFromEnvironment; }
    QString downloadAddress() const { return _downloadAddress; }
    // Empty when neither the file nor the environment names a program; the
    // telemetry-server configuration then uses its built-in path.
    QString telemetryServerProgram() const { return _telemetryServerProgram; }
    // How long a radio that was sending may stay quiet before the traffic
    // view marks it silent; 5 s unless the file says otherwise.
    int silenceThresholdMs() const { return _silenceThresholdMs; }
    // The longest resolving and connecting to the service may take; 10 s
    // unless the file says otherwise.
    int connectTimeoutMs() const { return _connectTimeoutMs; }

private:
    QString _refusal;
    QString _serviceHost;
    uint16_t _servicePort;
    bool _serviceFromEnvironment;
    QString _downloadAddress;
    QString _telemetryServerProgram;
    int _silenceThresholdMs;
    int _connectTimeoutMs;
};

} // namespace kv
