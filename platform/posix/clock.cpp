/*
 * Reads the monotonic clock in milliseconds, and sleeps for a given time even when signals
 * interrupt.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

double HighResolutionMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1.0e6;
}

std::uint32_t SystemMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits: the count wraps to 0 after 4294967295 ms, about 49.7 days. Unsigned
  // subtraction of two readings still works across one wrap.
  return static_cast<std::uint32_t>(ms);
}

void SleepMilliseconds(unsigned milliseconds) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(milliseconds / 1000u);
  ts.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
  // nanosleep leaves the remaining time in ts, so a retry does not start over.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void SleepFor(double milliseconds) {
  // Written as a negation so that NaN returns here too.
  if (!(milliseconds > 0.0)) return;
  // Never more than a minute: a caller's bad arithmetic must not hang it.
  if (milliseconds > 60000.0) milliseconds = 60000.0;
  const double seconds = milliseconds / 1000.0;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1.0e9);
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
