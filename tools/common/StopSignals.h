#pragma once

namespace kv {

// Ends the running event loop with exitCode on SIGINT or SIGTERM, so that a
// tool stops through its normal path: sockets closed, reports written. The
// handler only sets a flag; a timer of the application polls it. Call once,
// after the QCoreApplication exists; a signal that arrives before the event
// loop runs is acted on as soon as it does.
void exitOnStopSignals(int exitCode = 0);

} // namespace kv
