#include "Settings.h"

#include "ConfigDirectory.h"
#include "PrivateFile.h"
#include "TcpSocket.h"
#include "WorkerClient.h"

#include <QSettings>
#include <QtGlobal>

namespace kv {

namespace {

QString value(const QSettings &file, const char *key, const char *env, const QString &fallback)
{
    if (!qEnvironmentVariableIsEmpty(env))
        return qEnvironmentVariable(env);
    return file.value(QLatin1String(key), fallback).toString();
}

uint16_t portValue(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    return ok && port > 0 && port <= 65535 ? static_cast<uint16_t>(port)
                                           : WorkerClient::SERVICE_PORT;
}

// A positive number of seconds up to most, in milliseconds; fallback otherwise.
int secondsValue(const QSettings &file, const char *key, int most, int fallbackMs)
{
    bool ok = false;
    const double seconds = file.value(QLatin1String(key)).toDouble(&ok);
    return ok && seconds > 0 && seconds <= most ? int(seconds * 1000) : fallbackMs;
}

} // namespace

Settings::Settings() : Settings(defaultFilePath()) {}

Settings::Settings(const QString &filePath) : _refusal(PrivateFile::distrustReason(filePath))
{
    // A file that another user could have written is not read at all; an
    // empty path gives QSettings nothing to read.
    const QSettings file(_refusal.isEmpty() ? filePath : QString(), QSettings::IniFormat);
    _serviceHost =
        value(file, SERVICE_HOST_KEY, SERVICE_HOST_ENV, QStringLiteral(KV_DEFAULT_SERVICE_HOST));
    _servicePort = portValue(value(file, SERVICE_PORT_KEY, SERVICE_PORT_ENV,
                                   QString::number(WorkerClient::SERVICE_PORT)));
    _serviceFromEnvironment = !qEnvironmentVariableIsEmpty(SERVICE_HOST_ENV) ||
                              !qEnvironmentVariableIsEmpty(SERVICE_PORT_ENV);
    _downloadAddress = value(file, DOWNLOAD_ADDRESS_KEY, DOWNLOAD_ADDRESS_ENV,
                             QStringLiteral(KV_DEFAULT_DOWNLOAD_ADDRESS));
    _telemetryServerProgram = value(file, TELEMETRY_SERVER_KEY, TELEMETRY_SERVER_ENV, QString());
    _silenceThresholdMs =
        secondsValue(file, SILENCE_THRESHOLD_KEY, 24 * 3600, DEFAULT_SILENCE_THRESHOLD_MS);
    _connectTimeoutMs = secondsValue(file, CONNECT_TIMEOUT_KEY, 600, TcpSocket::CONNECT_TIMEOUT_MS);
}

QString Settings::defaultFilePath()
{
    return configDirectory() + QLatin1Char('/') + QLatin1String(FILE_NAME);
}

} // namespace kv
