#include "RelayMetrics.h"

#include "PrivateFile.h"

#include <QMetaEnum>
#include <QTextStream>

namespace kv {

namespace {

// A label value with backslash, double quote and line feed escaped.
QString labelValue(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return escaped;
}

void family(QTextStream &out, const char *name, const char *type, const char *help)
{
    out << "# HELP " << name << ' ' << help << '\n' << "# TYPE " << name << ' ' << type << '\n';
}

} // namespace

RelayMetrics::RelayMetrics(const Session &session, QObject *parent)
    : QObject(parent), _session(session)
{
    connect(&session, &Session::joined, this,
            [this](const Int32List_t &radios) { _totals.addRadios(radios); });
    connect(&session, &Session::trafficTaken, this,
            [this](const TrafficMap &taken) { _totals.add(taken); });
}

QString RelayMetrics::render(qint64 steadyNowMs) const
{
    const QMap<int32_t, RadioTotals::Radio> &radios = _totals.radios();
    QString text;
    QTextStream out(&text);
    const Session::State state = _session.state();

    family(out, "kv_relay_connected", "gauge", "1 while a team is joined, else 0.");
    out << "kv_relay_connected " << (state == Session::State::Joined ? 1 : 0) << '\n';

    family(out, "kv_relay_state", "gauge", "The session's state: 1 for the current one.");
    const QMetaEnum states = QMetaEnum::fromType<Session::State>();
    for (int i = 0; i < states.keyCount(); ++i)
        out << "kv_relay_state{state=\"" << states.key(i) << "\"} "
            << (states.value(i) == int(state) ? 1 : 0) << '\n';

    family(out, "kv_relay_team_info", "gauge", "The team joined or being joined.");
    if (_session.teamId() >= 0)
        out << "kv_relay_team_info{id=\"" << _session.teamId() << "\",name=\""
            << labelValue(_session.teamName()) << "\"} 1\n";

    family(out, "kv_relay_reconnections_total", "counter", "Connections made again after a drop.");
    out << "kv_relay_reconnections_total " << _session.reconnections() << '\n';

    family(out, "kv_relay_udp_send_failures_total", "counter",
           "Telemetry packets the sender could not send.");
    out << "kv_relay_udp_send_failures_total " << _session.udpSendFailures() << '\n';

    family(out, "kv_relay_packets_total", "counter", "Telemetry packets relayed per radio.");
    for (auto it = radios.cbegin(); it != radios.cend(); ++it)
        out << "kv_relay_packets_total{radio=\"" << it.key() << "\"} " << it->packets << '\n';

    family(out, "kv_relay_bytes_total", "counter", "Telemetry bytes relayed per radio.");
    for (auto it = radios.cbegin(); it != radios.cend(); ++it)
        out << "kv_relay_bytes_total{radio=\"" << it.key() << "\"} " << it->bytes << '\n';

    family(out, "kv_relay_last_packet_age_seconds", "gauge",
           "Seconds since the radio's last packet; radios without one are left out.");
    for (auto it = radios.cbegin(); it != radios.cend(); ++it) {
        if (it->lastRxSteadyMs >= 0)
            out << "kv_relay_last_packet_age_seconds{radio=\"" << it.key() << "\"} "
                << QString::number(double(steadyNowMs - it->lastRxSteadyMs) / 1000.0, 'f', 3)
                << '\n';
    }
    out.flush();
    return text;
}

bool RelayMetrics::write(const QString &path, qint64 steadyNowMs, QString &error) const
{
    return PrivateFile::replace(path, render(steadyNowMs).toUtf8(), error) == PrivateFile::Replaced::Done;
}

} // namespace kv
