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

// Sleeps for about `milliseconds` (fractions count where the system can
// time them; Windows sleeps whole milliseconds, with the timer resolution
// raised to 1 ms for the process on the first call). Nothing for 0 or less.
void SleepFor(double milliseconds);

}  // namespace platform
