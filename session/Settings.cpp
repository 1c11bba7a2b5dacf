#include "Settings.h"

#include "ConfigDirectory.h"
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

} // namespace

Settings::Settings() : Settings(defaultFilePath()) {}

Settings::Settings(const QString &filePath)
{
    const QSettings file(filePath, QSettings::IniFormat);
    _serviceHost =
        value(file, SERVICE_HOST_KEY, SERVICE_HOST_ENV, QStringLiteral(KV_DEFAULT_SERVICE_HOST));
    _servicePort = portValue(value(file, SERVICE_PORT_KEY, SERVICE_PORT_ENV,
                                   QString::number(WorkerClient::SERVICE_PORT)));
    _downloadAddress = value(file, DOWNLOAD_ADDRESS_KEY, DOWNLOAD_ADDRESS_ENV,
                             QStringLiteral(KV_DEFAULT_DOWNLOAD_ADDRESS));
    _telemetryServerProgram = value(file, TELEMETRY_SERVER_KEY, TELEMETRY_SERVER_ENV, QString());
    bool ok = false;
    const double silence = file.value(QLatin1String(SILENCE_THRESHOLD_KEY)).toDouble(&ok);
    _silenceThresholdMs = ok && silence > 0 && silence <= 24 * 3600 ? int(silence * 1000)
                                                                    : DEFAULT_SILENCE_THRESHOLD_MS;
}

QString Settings::defaultFilePath()
{
    return configDirectory() + QLatin1Char('/') + QLatin1String(FILE_NAME);
}

} // namespace kv
