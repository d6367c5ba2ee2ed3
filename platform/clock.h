#pragma once
// Clocks and sleeping. Windows: the performance counter (falling back to the
// multimedia timer) and Sleep; POSIX: CLOCK_MONOTONIC and nanosleep.
#include <cstdint>

namespace platform {

// Milliseconds from the high-resolution clock, double precision. The origin is
// arbitrary; only differences mean something.
double HighResolutionMilliseconds();

// Milliseconds of the system's millisecond clock, wrapping at 2^32 (the value
// the snowfall seeds its random generator with).
std::uint32_t SystemMilliseconds();

void SleepMilliseconds(unsigned milliseconds);

}  // namespace platform
