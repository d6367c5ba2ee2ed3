#pragma once
// The signals that stop a Linux host (SIGINT, SIGTERM, SIGHUP), waited for
// in its event loop through a signalfd rather than by handlers.
#include <signal.h>

namespace platform {

// SIGINT, SIGTERM and SIGHUP.
sigset_t StopSignals();

// Ends the process by `signalNumber` with its default action, after the
// host has cleaned up: a locker that stops its hack with SIGTERM expects it
// to die of it, and logs one that exits instead as ended abnormally.
// Standard streams are flushed first. Returns only if the default action
// does not end the process.
void EndBySignal(int signalNumber);

}  // namespace platform
