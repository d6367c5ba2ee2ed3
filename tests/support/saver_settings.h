#pragma once
// A test sets a saver's settings as a host does, through ApplySettings, and
// reads them back by their rows of the settings table: the saver's own
// fields are private.
#include <cstdint>
#include <string>

#include "app/basic_screen_saver.h"
#include "app/settings_table.h"
#include "math/vec3.h"

inline const SettingRow& RowOf(ClassicSetting setting) { return SettingRowOf(setting); }
inline const SettingRow& RowOf(ExtraSetting setting) { return ExtraSettingRowOf(setting); }

// An integer row (a classic one or an added one).
template <class Setting>
void SetSetting(BasicScreenSaver& saver, Setting setting, std::int32_t value) {
  saver.ApplySetting(RowOf(setting), value);
}
template <class Setting>
std::int32_t SettingOf(const BasicScreenSaver& saver, Setting setting) {
  return saver.SettingInteger(RowOf(setting));
}

// A hundredths row (a colour's channel, the reserved factor).
inline void SetNumber(BasicScreenSaver& saver, ClassicSetting setting, float value) {
  SettingValues values;
  values.SetNumber(RowOf(setting), value);
  saver.ApplySettings(values);
}
inline float NumberOf(const BasicScreenSaver& saver, ClassicSetting setting) {
  return saver.CurrentSettings().Number(RowOf(setting));
}

// The text row (the display mode).
inline void SetText(BasicScreenSaver& saver, ClassicSetting setting, const std::string& text) {
  SettingValues values;
  SettingValue value;
  value.text = text;
  values.Set(RowOf(setting), value);
  saver.ApplySettings(values);
}

// The background colour's three rows at once.
inline void SetBackground(BasicScreenSaver& saver, float red, float green, float blue) {
  SettingValues values;
  values.SetNumber(RowOf(ClassicSetting::BackgroundRed), red);
  values.SetNumber(RowOf(ClassicSetting::BackgroundGreen), green);
  values.SetNumber(RowOf(ClassicSetting::BackgroundBlue), blue);
  saver.ApplySettings(values);
}
inline void SetBackground(BasicScreenSaver& saver, const Vec3& colour) {
  SetBackground(saver, colour.x, colour.y, colour.z);
}

// Both flake counts, the levels 0 "None" to 5 "A bunch".
inline void SetFlakeCounts(BasicScreenSaver& saver, std::int32_t small, std::int32_t big) {
  SettingValues values;
  values.SetInteger(RowOf(ClassicSetting::SmallFlakeLevel), small);
  values.SetInteger(RowOf(ClassicSetting::BigFlakeLevel), big);
  saver.ApplySettings(values);
}
