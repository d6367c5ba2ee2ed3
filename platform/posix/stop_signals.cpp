#include "platform/posix/stop_signals.h"

#include <pthread.h>

#include <cstdio>

namespace platform {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void EndBySignal(int signalNumber) {
  std::fflush(nullptr);
  signal(signalNumber, SIG_DFL);
  sigset_t ended;
  sigemptyset(&ended);
  sigaddset(&ended, signalNumber);
  pthread_sigmask(SIG_UNBLOCK, &ended, nullptr);
  raise(signalNumber);
}

}  // namespace platform
