/*
 * Measures a real sleep with both clocks and polls the high-resolution one for backward steps.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, SleepingAdvancesBothClocks) {
  const double hr0 = platform::HighResolutionMilliseconds();
  const std::uint32_t sys0 = platform::SystemMilliseconds();
  platform::SleepMilliseconds(30);
  const double hr1 = platform::HighResolutionMilliseconds();
  const std::uint32_t sys1 = platform::SystemMilliseconds();
  // The lower bounds sit below 30 to allow for timer granularity.
  EXPECT_GE(hr1 - hr0, 25.0);
  EXPECT_LT(hr1 - hr0, 5000.0);
  // Unsigned subtraction survives a counter wrap: from 0xFFFFFFF0 to 0x10 is 32.
  EXPECT_GE(static_cast<std::uint32_t>(sys1 - sys0), 20u);
}

TEST(Clock, HighResolutionClockNeverGoesBackwards) {
  double last = platform::HighResolutionMilliseconds();
  for (int i = 0; i < 100000; ++i) {
    const double now = platform::HighResolutionMilliseconds();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
