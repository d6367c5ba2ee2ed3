#pragma once
// The texts that describe the saver's options, made from the settings
// table's rows: frostel's (and frostel-wayland's) --help section, the
// selects of frostel.xml (XScreenSaver's settings window) and the options
// of the manual page. frostel.xml and frostel.6 are files in the source
// tree; their generated parts sit between marker lines, and frostel-texts
// (tools/texts) checks them against these functions or writes them anew
// (host/generated_region.h).
#include <string>
#include <vector>

#include "app/settings_table.h"

namespace hostkit {

// The rows with an option shown in `place` (kShownInOptions,
// kShownInRender), in the order the texts list them: speed, the two flake
// counts, the background colour and the frame-rate counter, as frostel has
// always listed them, then the settings added since, in ExtraSetting's
// order.
std::vector<const SettingRow*> OptionRows(unsigned place);

// The option's spellings, without dashes, the classic one first (see
// SettingRow::aliasFirst); for `off`, a switch's off spellings.
std::vector<std::string> OptionSpellings(const SettingRow& row, bool off = false);

// One row's part of each text: its --help lines, its manual page entry
// (.TP ...) and its frostel.xml <select>. A row without texts of its own
// (SettingRow::usage, manual) gets them made from its name, help, choices,
// range and default. Empty for a row without an option.
std::string OptionUsage(const SettingRow& row);
std::string OptionManual(const SettingRow& row);
std::string OptionXml(const SettingRow& row);

// The --help section of the saver's options ("Settings for this run ..."
// down to -help), each line ending in a newline.
std::string SaverOptionsUsage();

// The <select> of frostel.xml for each row of the classic ones (`classic`)
// or of those added since, as the file holds them.
std::string SaverOptionsXml(bool classic);

// The manual page's entries (.TP ...) for every row's option and -delay.
std::string SaverOptionsManual();

}  // namespace hostkit
