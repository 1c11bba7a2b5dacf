#pragma once

#include "TelemetrySink.h"

#include <QMutex>

namespace kv::test {

// A telemetry sink that keeps what the worker hands it, and counts its
// opens and closes, for tests.
class TelemetryRecorder : public TelemetrySink
{
public:
    void open() override;
    void takeTelemetry(TelemetryBatch &batch) override;
    void close() override;

    int opens() const;
    int closes() const;

    // A copy of what arrived so far, in order.
    TelemetryBatch packets() const;
    // Runs the event loop until count packets have arrived in all.
    bool waitFor(size_t count, int timeoutMs = 5000) const;
    void clear();

private:
    mutable QMutex _lock;
    TelemetryBatch _packets;
    int _opens = 0;
    int _closes = 0;
};

} // namespace kv::test
