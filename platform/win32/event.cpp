#include "platform/event.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

Event::Event() : state_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

Event::~Event() {
  if (state_) CloseHandle(static_cast<HANDLE>(state_));
}

void Event::Set() {
  if (state_) SetEvent(static_cast<HANDLE>(state_));
}

bool Event::Wait(double milliseconds) {
  if (!state_) return false;
  DWORD timeout = INFINITE;
  if (milliseconds >= 0.0) {
    if (milliseconds > 3.6e6) milliseconds = 3.6e6;
    // The default timer resolution (about 15.6 ms) would stretch a 16 ms
    // wait to 31 ms and halve a 60 Hz frame rate.
    static const bool fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)fineTimer;
    timeout = static_cast<DWORD>(milliseconds);
  }
  return WaitForSingleObject(static_cast<HANDLE>(state_), timeout) == WAIT_OBJECT_0;
}

}  // namespace platform
