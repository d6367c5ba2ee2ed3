#pragma once
// The web page's settings: what its panel shows, and values as URL
// parameters and localStorage carry them (text, named as frostel's options:
// ?speed=fast&small-flakes=a-lot&background-color=0a1430). Both come from
// outside the program: a value is taken only when the setting's own parser
// accepts it (the same parsers as frostel's options), and an unknown name or
// a refused value changes nothing.
//
// The panel offers every row of the settings table (app/settings_table.h)
// shown on the web (kShownInWeb: not Monitors, one canvas being one
// monitor), in the table's order, so a new row appears in the panel by
// itself. The defaults are a new SnowSaver's.
#include <cstdint>
#include <string>

#include "app/settings_table.h"

class SnowSaver;

namespace web {

// What changing a setting takes (the row's SettingChange): Live, the next
// frame shows it (colour, speed, the counter); Counts, the scene's groups
// are rebuilt; Restart, the snowfall begins again with the settings
// (frame-rate limit, proportions, smooth edges), on a new canvas: a canvas
// keeps the WebGL context it was first given, with its attributes
// (antialiasing).
using Change = SettingChange;

// The settings of one page: every row's value, as the table holds them.
struct PageSettings {
  SettingValues values;

  // A new SnowSaver's.
  static PageSettings Defaults();
  void ApplyTo(SnowSaver& saver) const;
};

// The panel's description, a JSON array in the panel's order: for each
// setting {"option", "aliases", "label", "help", "kind" ("color", "choice" or
// "switch"), "choices": [{"word", "text"}], "default"}.
const std::string& SettingsDescription();

// Takes `value` for the setting named `option` (or an alias). False, and
// nothing changed, for an unknown name or a value it does not take.
bool SetSetting(PageSettings& settings, const char* option, const char* value);

// The word of each setting's value, as SetSetting takes it and the panel
// shows it: a JSON object {"speed": "normal", ...}.
std::string CurrentValues(const PageSettings& settings);

// What changing `option` takes; Live for an unknown name.
Change ChangeFor(const char* option);

}  // namespace web
