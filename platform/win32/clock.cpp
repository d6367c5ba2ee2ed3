#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace platform {

double HighResolutionMilliseconds() {
  // The frequency is asked for on every call; it is cheap and never cached
  // across a change of processor.
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0 &&
      QueryPerformanceCounter(&counter)) {
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart) * 1000.0;
  }
  return static_cast<double>(static_cast<std::uint32_t>(timeGetTime()));
}

std::uint32_t SystemMilliseconds() { return static_cast<std::uint32_t>(timeGetTime()); }

void SleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

}  // namespace platform
