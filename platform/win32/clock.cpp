#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

double HighResolutionMilliseconds() {
  // The frequency is asked for on every call; it is cheap and never cached
  // across a change of processor.
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0 && QueryPerformanceCounter(&counter)) {
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart) * 1000.0;
  }
  return static_cast<double>(static_cast<std::uint32_t>(timeGetTime()));
}

std::uint32_t SystemMilliseconds() { return static_cast<std::uint32_t>(timeGetTime()); }

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void SleepFor(double milliseconds) {
  if (!(milliseconds >= 1.0)) return;
  if (milliseconds > 60000.0) milliseconds = 60000.0;
  // The default timer resolution (about 15.6 ms) would turn a 16 ms sleep
  // into 31 ms and halve a 60 Hz frame rate.
  static const bool fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)fineTimer;
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace platform
