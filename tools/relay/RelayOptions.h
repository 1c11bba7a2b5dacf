#pragma once

#include "Session.h"
#include "TelemetryServerConfig.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kv {

// The instance name of a relay started without --instance or --config.
constexpr const char *DEFAULT_INSTANCE = "default";

// How often the metrics file is rewritten without --stats.
constexpr int DEFAULT_METRICS_INTERVAL_MS = 10000;

// What kv-relay was asked to do.
struct RelayOptions
{
    // --stats bounds, in seconds.
    static constexpr double STATS_FLOOR_SECONDS = 0.1;
    static constexpr int STATS_CAP_SECONDS = 86400;

    QString host;
    uint16_t port = 0;
    QString user;
    QString password;
    QString team;          // id or name; empty: the account's only team
    QString interfaceName; // name or IPv4 address; empty: the list's first entry
    uint16_t udpBasePort = 0;
    bool openServer = false;
    QString serverProgram;                                    // empty: the default program path
    double statsSeconds = 0;                                  // 0: no traffic lines
    QString metricsFile;                                      // empty: none
    QString instance;                                         // the relay's name in the metrics
    int metricsIntervalMs = DEFAULT_METRICS_INTERVAL_MS;      // --stats, when given
    int connectTimeoutMs = SessionConfig::CONNECT_TIMEOUT_MS; // resolving and connecting, in all
    QStringList warnings; // about options that were taken all the same
};

// Values used for options that are not given.
struct RelayDefaults
{
    QString host;
    uint16_t port = 0;
    uint16_t udpBasePort = 0;
    QString serverProgram;
    int connectTimeoutMs = SessionConfig::CONNECT_TIMEOUT_MS; // from the client's settings
};

// Parses a command line (program name first). The password comes from
// --password-file or the environment, never from the command line. Nothing
// and the reason, or the help text with help set, when the relay should not
// start.
std::optional<RelayOptions> parseRelayOptions(const QStringList &arguments,
                                              const QProcessEnvironment &environment,
                                              const RelayDefaults &defaults, QString &message,
                                              bool &help);

} // namespace kv
