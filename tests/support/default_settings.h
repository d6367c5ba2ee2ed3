#pragma once
// The classic settings at their defaults: the framework's five and the
// snowfall's six.
#include <gtest/gtest.h>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "snow/snow_saver.h"
#include "tests/support/saver_settings.h"

inline void ExpectFrameworkDefaults(const BasicScreenSaver& s) {
  EXPECT_EQ(SettingOf(s, ClassicSetting::ThreadPriority), 1);
  EXPECT_EQ(SettingOf(s, ClassicSetting::ShowFrameRate), 0);
  EXPECT_EQ(SettingOf(s, ClassicSetting::MouseFilter), 1);
  EXPECT_EQ(NumberOf(s, ClassicSetting::ReservedFactor), 1.0f);
  EXPECT_STREQ(s.Resolution(), "Current Resolution");
}

// `stored`: the colour went through a store, as hundredths x 0.01f.
inline void ExpectSnowDefaults(const SnowSaver& s, bool stored = false) {
  EXPECT_EQ(s.BackgroundColor().x, stored ? HundredthsToFloat(80) : 0.8f);
  EXPECT_EQ(s.BackgroundColor().y, stored ? HundredthsToFloat(90) : 0.9f);
  EXPECT_EQ(s.BackgroundColor().z, stored ? HundredthsToFloat(100) : 1.0f);
  EXPECT_EQ(SettingOf(s, ClassicSetting::SpeedLevel), 2);
  EXPECT_EQ(SettingOf(s, ClassicSetting::BigFlakeLevel), 3);
  EXPECT_EQ(SettingOf(s, ClassicSetting::SmallFlakeLevel), 3);
}

inline void ExpectDefaults(const SnowSaver& s, bool stored = false) {
  ExpectFrameworkDefaults(s);
  ExpectSnowDefaults(s, stored);
}
