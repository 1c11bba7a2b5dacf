#include "ItemStats.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kv {

void ItemStats::add(const char *data, int64_t size, int64_t receivedNs)
{
    ++_datagrams;
    _bytes += static_cast<uint64_t>(size);
    if (size < SEQUENCE_LAYOUT_SIZE)
        return;
    const uint64_t sequence = qFromLittleEndian<quint64>(data);
    const int64_t sentNs = static_cast<int64_t>(qFromLittleEndian<quint64>(data + 8));
    // Both times are non-negative here, so their difference cannot overflow.
    if (sentNs <= 0 || receivedNs < 0)
        return;
    const int64_t latency = receivedNs - sentNs;
    if (std::llabs(latency) > PLAUSIBLE_CLOCK_SPAN_NS)
        return;

    if (_sequenced == 0) {
        _minSequence = _maxSequence = sequence;
    } else if (_seen.count(sequence)) {
        ++_sequenced;
        ++_duplicates;
        return;
    } else if (sequence < _maxSequence) {
        ++_reordered;
    }
    ++_sequenced;
    _seen.insert(sequence);
    _minSequence = std::min(_minSequence, sequence);
    _maxSequence = std::max(_maxSequence, sequence);
    _latencies.push_back(latency);
    _sorted = false;
}

uint64_t ItemStats::lost() const
{
    if (_seen.empty())
        return 0;
    return _maxSequence - _minSequence + 1 - _seen.size();
}

int64_t ItemStats::latencyPercentile(double fraction) const
{
    if (_latencies.empty())
        return 0;
    if (!_sorted) {
        std::sort(_latencies.begin(), _latencies.end());
        _sorted = true;
    }
    const auto rank = static_cast<size_t>(std::ceil(fraction * double(_latencies.size())));
    return _latencies[std::clamp<size_t>(rank, 1, _latencies.size()) - 1];
}

int64_t ItemStats::latencyMax() const
{
    return latencyPercentile(1.0);
}

QJsonObject ItemStats::toJson() const
{
    QJsonObject json{
        {QStringLiteral("datagrams"), double(_datagrams)},
        {QStringLiteral("bytes"), double(_bytes)},
        {QStringLiteral("sequenced"), double(_sequenced)},
    };
    if (_sequenced > 0) {
        json.insert(QStringLiteral("lost"), double(lost()));
        json.insert(QStringLiteral("duplicates"), double(_duplicates));
        json.insert(QStringLiteral("reordered"), double(_reordered));
        json.insert(QStringLiteral("latency_ns"),
                    QJsonObject{{QStringLiteral("p50"), double(latencyPercentile(0.5))},
                                {QStringLiteral("p99"), double(latencyPercentile(0.99))},
                                {QStringLiteral("max"), double(latencyMax())}});
    }
    return json;
}

QString ItemStats::summary() const
{
    QString text = QStringLiteral("%1 datagrams, %2 bytes")
                       .arg(QString::number(_datagrams), QString::number(_bytes));
    if (_sequenced == 0)
        return text;
    const auto ms = [](int64_t ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
    return text + QStringLiteral("; sequenced %1, lost %2, duplicates %3, reordered %4, "
                                 "latency p50 %5 ms, p99 %6 ms, max %7 ms")
                      .arg(QString::number(_sequenced), QString::number(lost()),
                           QString::number(_duplicates), QString::number(_reordered),
                           ms(latencyPercentile(0.5)), ms(latencyPercentile(0.99)),
                           ms(latencyMax()));
}

} // namespace kv
