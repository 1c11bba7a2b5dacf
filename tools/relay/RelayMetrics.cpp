/*
 * Keeps a metrics file up to date with a session, writing it whole each time. Traffic signals only
 * add to the totals; joins, state changes and timer ticks render those totals with the session's
 * current values and replace the file. Signals cause a write only between start() and stop(),
 * while the totals add up from construction on. stop() leaves a last file that shows the relay as
 * stopped.
 */
#include "RelayMetrics.h"

#include "LineText.h"
#include "PrivateFile.h"

#include <QDateTime>
#include <QMetaEnum>
#include <QTextStream>
#include <QTimerEvent>

namespace kv {

namespace {

// The state label of a relay that has ended, beside the session's states.
constexpr const char *STOPPED_STATE = "Stopped";

// A label value as the logs show the text (lineSafe, so no line feed is
// left), with the text format's escapes of backslash and double quote.
QString labelValue(const QString &text)
{
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
    // before a quote would be doubled too, and the quote would end the label value early.
    QString escaped = lineSafe(text);
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return escaped;
}

// Written even when no sample follows, so a family stays declared while it has no radios or no
// team.
void family(QTextStream &out, const char *name, const char *type, const char *help)
{
    out << "# HELP " << name << ' ' << help << '\n' << "# TYPE " << name << ' ' << type << '\n';
}

// Seconds since 1970 in UTC, to the millisecond.
QString unixSeconds(const QDateTime &when)
{
    // Fixed notation with three decimals keeps large values out of exponent form: 1500 ms gives
    // "1.500".
    return QString::number(double(when.toMSecsSinceEpoch()) / 1000.0, 'f', 3);
}

} // namespace

// The instance is escaped once here, so render() can insert it as it is. The session is held by
// reference and has to outlive the writes.
RelayMetrics::RelayMetrics(Session &session, const QString &path, const QString &instance,
                           QObject *parent)
    : QObject(parent), _session(session), _path(path), _instance(labelValue(instance))
{
    connect(&session, &Session::joined, this, [this](const Int32List_t &radios) {
        // Added before the write, so a radio that has sent nothing yet is in the file with zero
        // counts.
        _totals.addRadios(radios);
        writeIfStarted();
    });
    connect(&session, &Session::trafficTaken, this,
            [this](const TrafficMap &taken) { _totals.add(taken); });
    connect(&session, &Session::stateChanged, this, &RelayMetrics::writeIfStarted);
}

void RelayMetrics::start(int intervalMs)
{
    // Cleared before the write, so a relay started again after stop() does not show as stopped.
    // The direct write gives a file at once and not only after the first interval.
    _stopped = false;
    write();
    _timer.start(intervalMs, this);
}

void RelayMetrics::stop()
{
    // With the timer stopped, later session signals no longer write, so the stopped state stays
    // the file's last content.
    _timer.stop();
    _stopped = true;
    write();
}

QString RelayMetrics::render() const
{
    const QMap<int32_t, RadioTotals::Radio> &radios = _totals.radios();
    QString text;
    QTextStream out(&text);
    const SessionState::Phase phase = _session.phase();
    // After stop() this is 0 even if the session itself is still in its joined phase.
    const bool joined = !_stopped && phase == SessionState::Phase::Joined;
    // Every series names the relay, so one exporter reads several of them.
    const auto labels = [this](const QString &more = QString()) {
        // Both texts go in with one arg() call, so a "%2" within the instance name is not taken
        // for a place to fill. With a radio the result is {relay="a",radio="7"}.
        return QStringLiteral("{relay=\"%1\"%2}")
            .arg(_instance, more.isEmpty() ? QString() : QLatin1Char(',') + more);
    };
    const auto radio = [&labels](int32_t serial) {
        return labels(QStringLiteral("radio=\"%1\"").arg(serial));
    };

    family(out, "kv_relay_connected", "gauge", "1 while a team is joined, else 0.");
    out << "kv_relay_connected" << labels() << ' ' << (joined ? 1 : 0) << '\n';

    family(out, "kv_relay_state", "gauge", "The session's state: 1 for the current one.");
    // Each phase gets a line under its enumerator's name, so a state that is left goes to 0 and
    // does not vanish, and a new enumerator appears without a change here.
    const QMetaEnum states = QMetaEnum::fromType<SessionState::Phase>();
    for (int i = 0; i < states.keyCount(); ++i)
        out << "kv_relay_state"
            << labels(QStringLiteral("state=\"%1\"").arg(QLatin1String(states.key(i)))) << ' '
            << (!_stopped && states.value(i) == int(phase) ? 1 : 0) << '\n';
    // Not a phase of the session, so it is written apart; once stopped, it is the one state at 1.
    out << "kv_relay_state"
        << labels(QStringLiteral("state=\"%1\"").arg(QLatin1String(STOPPED_STATE))) << ' '
        << (_stopped ? 1 : 0) << '\n';

    family(out, "kv_relay_team_info", "gauge", "The team joined or being joined.");
    // A negative id means no team, which leaves the family without a sample.
    if (_session.teamId() >= 0)
        out << "kv_relay_team_info"
            << labels(QStringLiteral("id=\"%1\",name=\"%2\"")
                          .arg(_session.teamId())
                          .arg(labelValue(_session.teamName())))
            << " 1\n";

    family(out, "kv_relay_reconnections_total", "counter", "Connections made again after a drop.");
    out << "kv_relay_reconnections_total" << labels() << ' ' << _session.reconnections() << '\n';

    family(out, "kv_relay_udp_send_failures_total", "counter",
           "Telemetry packets the sender could not send.");
    out << "kv_relay_udp_send_failures_total" << labels() << ' ' << _session.udpSendFailures()
        << '\n';

    family(out, "kv_relay_packets_total", "counter", "Telemetry packets relayed per radio.");
    // The format wants a family's samples together, hence one loop for each family and not one
    // over the radios. QMap goes by ascending serial, so the order holds from write to write.
    for (auto it = radios.cbegin(); it != radios.cend(); ++it)
        out << "kv_relay_packets_total" << radio(it.key()) << ' ' << it->packets << '\n';

    family(out, "kv_relay_bytes_total", "counter", "Telemetry bytes relayed per radio.");
    for (auto it = radios.cbegin(); it != radios.cend(); ++it)
        out << "kv_relay_bytes_total" << radio(it.key()) << ' ' << it->bytes << '\n';

    family(out, "kv_relay_last_packet_timestamp_seconds", "gauge",
           "When the radio's last packet arrived, in seconds since 1970; radios without one are "
           "left out.");
    for (auto it = radios.cbegin(); it != radios.cend(); ++it) {
        if (it->lastRx.isValid())
            out << "kv_relay_last_packet_timestamp_seconds" << radio(it.key()) << ' '
                << unixSeconds(it->lastRx) << '\n';
    }
    out.flush();
    return text;
}

void RelayMetrics::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _timer.timerId())
        return;
    // Asked for before the write, so traffic it hands over through trafficTaken is already in this
    // file.
    _session.refreshTraffic();
    write();
}

void RelayMetrics::writeIfStarted()
{
    // The active timer marks the time between start() and stop(). Both call write() directly,
    // since the timer is not running at that point on a first start or at the end.
    if (_timer.isActive())
        write();
}

void RelayMetrics::write()
{
    // No secret in it, and the exporter that reads it runs as another user.
    // A write that fails (a full disk) leaves the file before it.
    QString error;
    const bool written = PrivateFile::replace(_path, render().toUtf8(), error,
                                              PrivateFile::Readers::All) ==
                         PrivateFile::Replaced::Done;
    // The same error several times in a row is signalled once, not at every tick; a different one
    // is signalled again.
    if (!written && error != _lastError)
        emit writeFailed(error);
    _lastError = error;
}

} // namespace kv
