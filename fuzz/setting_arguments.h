#pragma once
// Settings given on a command line, by the table's rows, for the command-line
// fuzz targets: written back as the options that give them, compared, and
// checked against what each row takes.
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings_table.h"
#include "fuzz/fuzz_support.h"

namespace fuzz {

// The options (`dashes` before each name) that give the rows `values` holds
// among those shown in `place`.
inline std::vector<std::string> SettingArguments(const SettingValues& values, const char* dashes, unsigned place) {
  std::vector<std::string> args;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!values.Has(row) || !row.option || !row.ShownIn(place)) continue;
    const std::string name = dashes + std::string(row.option);
    if (row.input == SettingInput::Colour) {
      if (row.channel != 0) continue;
      // Every decimal of each float (no exponent: the parser takes digits and
      // '.' only): it reads back as the same float.
      const auto channel = [&values](ClassicSetting c) {
        return static_cast<double>(values.Number(SettingRowOf(c)));
      };
      char colour[3 * 170];
      std::snprintf(colour, sizeof colour, "%.160f,%.160f,%.160f", channel(ClassicSetting::BackgroundRed),
                    channel(ClassicSetting::BackgroundGreen), channel(ClassicSetting::BackgroundBlue));
      args.insert(args.end(), {name, colour});
    } else if (row.input == SettingInput::Switch) {
      const std::string off = row.offOption;
      args.push_back(values.Integer(row) ? name : dashes + off.substr(0, off.find(' ')));
    } else {
      args.insert(args.end(), {name, SettingWord(row, values)});
    }
  }
  return args;
}

inline bool SameSettings(const SettingValues& a, const SettingValues& b) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (a.Has(row) != b.Has(row) || a.Integer(row) != b.Integer(row) || a.Number(row) != b.Number(row) ||
        a.Of(row).text != b.Of(row).text) {
      return false;
    }
  }
  return true;
}

// Every row given is shown in `place` and holds a value it takes (levels
// 0-4 and 0-5, colour channels 0 to 1, a limit's range, ...).
inline void CheckSettings(const SettingValues& values, unsigned place) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!values.Has(row)) continue;
    FUZZ_CHECK(row.ShownIn(place));
    if (row.input == SettingInput::Colour) {
      const float channel = values.Number(row);
      FUZZ_CHECK(channel >= 0.0f && channel <= 1.0f);
    } else {
      FUZZ_CHECK(SettingAccepts(row, values.Integer(row)));
    }
  }
}

}  // namespace fuzz
