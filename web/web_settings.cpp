#include "web/web_settings.h"

#include <cstdio>
#include <cstring>

#include "snow/snow_saver.h"

namespace web {

namespace {

// The rows the page offers: one canvas is one monitor, so not Monitors.
bool OnTheWeb(const SettingRow& row) { return row.option && row.ShownIn(kShownInWeb); }

// The panel's name of a row: the table's, with "frame rate" spelt one way
// ("Show Framerate" is the Windows dialog's own caption).
std::string PanelLabel(const char* name) {
  std::string label = name;
  const std::string joined = "Framerate";
  for (std::size_t at = label.find(joined); at != std::string::npos; at = label.find(joined, at)) {
    label.replace(at, joined.size(), "Frame Rate");
  }
  return label;
}

// Null becomes an empty JSON string. Bytes of 0x80 and above pass unchanged, so UTF-8 text stays
// whole; the cast to unsigned keeps them from looking negative and falling into the
// control-character branch.
std::string Quoted(const char* text) {
  std::string out = "\"";
  for (const char* c = text ? text : ""; *c; ++c) {
    const auto u = static_cast<unsigned char>(*c);
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", u);
      out += escaped;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

// The word the panel shows: a switch is on or off.
std::string PageWord(const SettingRow& row, const SettingValues& values) {
  // Any non-zero value counts as on. The words must stay those Choices lists for a switch, or the
  // panel could not match the current value to a choice.
  if (row.input == SettingInput::Switch) return values.Integer(row) ? "on" : "off";
  return SettingWord(row, values);
}

// Null covers three cases alike: an unknown name, a name the lookup answers with `off` set, and a
// row the web does not offer.
const SettingRow* FindRow(const char* option) {
  bool off = false;
  const SettingRow* row = FindSettingOption(option, &off);
  return row && !off && OnTheWeb(*row) ? row : nullptr;
}

const char* Kind(const SettingRow& row) {
  switch (row.input) {
    case SettingInput::Colour: return "color";
    case SettingInput::Switch: return "switch";
    default: return "choice";
  }
}

// Turns a space-separated list into quoted JSON items: "a b" gives "a","b". Repeated spaces add no
// empty item, and null gives an empty result.
std::string Aliases(const char* words) {
  std::string out;
  std::string word;
  // No loop condition, because the terminator must first close the last word; the break follows
  // that.
  for (const char* c = words ? words : "";; ++c) {
    if (*c == ' ' || *c == '\0') {
      if (!word.empty()) out += (out.empty() ? "" : ",") + Quoted(word.c_str());
      word.clear();
      if (*c == '\0') break;
    } else {
      word += *c;
    }
  }
  return out;
}

// Gives the inside of the array, without brackets. A colour has no fixed choices, so its array is
// empty.
std::string Choices(const SettingRow& row) {
  if (row.input == SettingInput::Colour) return "";
  if (row.input == SettingInput::Switch) return R"({"word":"on","text":"On"},{"word":"off","text":"Off"})";
  std::string out;
  for (int k = 0; k < row.choiceCount; ++k) {
    if (k) out += ",";
    out += "{\"word\":" + Quoted(row.choices[k].word) + ",\"text\":" + Quoted(row.choices[k].text) + "}";
  }
  return out;
}

}  // namespace

PageSettings PageSettings::Defaults() {
  const SnowSaver saver;
  return PageSettings{saver.CurrentSettings()};
}

void PageSettings::ApplyTo(SnowSaver& saver) const { saver.ApplySettings(values); }

const std::string& SettingsDescription() {
  static const std::string description = [] {
    const SettingValues defaults = PageSettings::Defaults().values;
    std::string out = "[";
    for (int i = 0; i < kSettingCount; ++i) {
      const SettingRow& row = SettingRows()[i];
      if (!OnTheWeb(row)) continue;
      if (out.size() > 1) out += ",";
      out += "{\"option\":" + Quoted(row.option) + ",\"aliases\":[" + Aliases(row.aliases) +
             "],\"label\":" + Quoted(PanelLabel(row.name).c_str()) + ",\"help\":" + Quoted(row.help) + ",\"kind\":\"" +
             Kind(row) + "\",\"choices\":[" + Choices(row) +
             "],\"default\":" + Quoted(PageWord(row, defaults).c_str()) + "}";
    }
    return out + "]";
  }();
  return description;
}

bool SetSetting(PageSettings& settings, const char* option, const char* value) {
  if (!option || !value) return false;
  const SettingRow* row = FindRow(option);
  if (!row) return false;
  return ParseSetting(*row, value, settings.values);
}

std::string CurrentValues(const PageSettings& settings) {
  const SettingValues& values = settings.values;
  std::string out = "{";
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!OnTheWeb(row)) continue;
    if (out.size() > 1) out += ",";
    out += Quoted(row.option) + ":" + Quoted(PageWord(row, values).c_str());
  }
  return out + "}";
}

Change ChangeFor(const char* option) {
  const SettingRow* row = option ? FindRow(option) : nullptr;
  return row ? row->change : Change::Live;
}

}  // namespace web
