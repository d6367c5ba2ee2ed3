#pragma once
// The classic settings at their defaults: the framework's five and the
// snowfall's six.
#include <gtest/gtest.h>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "snow/snow_saver.h"

inline void ExpectFrameworkDefaults(const BasicScreenSaver& s) {
  EXPECT_EQ(s.threadPriority, 1u);
  EXPECT_EQ(s.showFrameRate, 0u);
  EXPECT_EQ(s.mouseFilter, 1);
  EXPECT_EQ(s.reservedFactor, 1.0f);
  EXPECT_STREQ(s.resolution, "Current Resolution");
}

// `stored`: the colour went through a store, as hundredths x 0.01f.
inline void ExpectSnowDefaults(const SnowSaver& s, bool stored = false) {
  EXPECT_EQ(s.backgroundColor.x, stored ? HundredthsToFloat(80) : 0.8f);
  EXPECT_EQ(s.backgroundColor.y, stored ? HundredthsToFloat(90) : 0.9f);
  EXPECT_EQ(s.backgroundColor.z, stored ? HundredthsToFloat(100) : 1.0f);
  EXPECT_EQ(s.speedLevel, 2);
  EXPECT_EQ(s.bigFlakeLevel, 3u);
  EXPECT_EQ(s.smallFlakeLevel, 3u);
}

inline void ExpectDefaults(const SnowSaver& s, bool stored = false) {
  ExpectFrameworkDefaults(s);
  ExpectSnowDefaults(s, stored);
}
