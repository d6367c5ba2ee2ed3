#include "web/web_settings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "snow/snow_saver.h"
#include "x11/options.h"

namespace web {

namespace {

enum class Classic { BackgroundColor, Speed, SmallFlakes, BigFlakes, ShowFrameRate };

// The classic values the page offers, with frostel's option names. (Kept
// apart from the settings table's rows until the table holds them too.)
struct ClassicSetting {
  Classic which;
  const char* option;
  const char* alias;  // frostel's other name, or null
  const char* label;
  const char* help;
};

const ClassicSetting kClassicWebSettings[] = {
    {Classic::BackgroundColor, "background-color", nullptr, "Background Color", "The colour behind the flakes."},
    {Classic::Speed, "speed", nullptr, "Speed", "How fast the flakes fall."},
    {Classic::SmallFlakes, "small-flakes", "small-white-snowflakes", "Small White Snowflakes",
     "How many small white flakes fall."},
    {Classic::BigFlakes, "big-flakes", "big-blue-snowflakes", "Big Blue Snowflakes", "How many big blue flakes fall."},
    {Classic::ShowFrameRate, "show-framerate", "fps", "Show Framerate", "Shows how many frames a second are drawn."},
};

// One canvas is one monitor: the page has no use for these rows.
const ExtraSetting kRowsNotOnTheWeb[] = {ExtraSetting::Monitors};

bool OnTheWeb(ExtraSetting setting) {
  for (const ExtraSetting s : kRowsNotOnTheWeb) {
    if (s == setting) return false;
  }
  return true;
}

// A dialog text as an option word: "Very few" -> "very-few".
std::string WordOf(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    out += *c == ' ' ? '-' : static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
  }
  return out;
}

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

std::string ColorWord(const Vec3& c) {
  auto byte = [](float v) {
    const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return static_cast<int>(std::lround(clamped * 255.0f));
  };
  char text[8];
  std::snprintf(text, sizeof(text), "%02x%02x%02x", byte(c.x), byte(c.y), byte(c.z));
  return text;
}

std::string ExtraWord(const ExtraSettingRow& row, std::int32_t value) {
  const int index = SettingChoiceIndex(row, value);
  return index >= 0 ? row.choices[index].word : std::to_string(value);
}

std::string ChoiceList(const char* (*name)(std::int32_t), int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += "{\"word\":" + Quoted(WordOf(name(i)).c_str()) + ",\"text\":" + Quoted(name(i)) + "}";
  }
  return out + "]";
}

const char* SpeedText(std::int32_t level) { return x11::SpeedName(level); }
const char* CountText(std::int32_t level) { return x11::CountName(static_cast<std::uint32_t>(level)); }

constexpr int kSpeedLevels = 5;
constexpr int kCountLevels = 6;

std::string ClassicWord(const ClassicSetting& s, const PageSettings& p) {
  switch (s.which) {
    case Classic::BackgroundColor: return ColorWord(p.backgroundColor);
    case Classic::Speed: return WordOf(x11::SpeedName(p.speedLevel));
    case Classic::SmallFlakes: return WordOf(x11::CountName(p.smallFlakeLevel));
    case Classic::BigFlakes: return WordOf(x11::CountName(p.bigFlakeLevel));
    case Classic::ShowFrameRate: return p.showFrameRate ? "on" : "off";
  }
  return "";
}

bool Named(const char* option, const char* name) { return name && std::strcmp(option, name) == 0; }

const ClassicSetting* FindClassic(const char* option) {
  for (const ClassicSetting& s : kClassicWebSettings) {
    if (Named(option, s.option) || Named(option, s.alias)) return &s;
  }
  return nullptr;
}

const ExtraSettingRow* FindRow(const char* option) {
  const ExtraSettingRow* rows = ExtraSettingRows();
  for (int i = 0; i < kExtraSettingCount; ++i) {
    if (OnTheWeb(static_cast<ExtraSetting>(i)) && Named(option, rows[i].option)) return &rows[i];
  }
  return nullptr;
}

}  // namespace

PageSettings PageSettings::Defaults() {
  SnowSaver saver;
  PageSettings p{};
  p.speedLevel = saver.speedLevel;
  p.smallFlakeLevel = saver.smallFlakeLevel;
  p.bigFlakeLevel = saver.bigFlakeLevel;
  p.backgroundColor = saver.backgroundColor;
  p.showFrameRate = saver.showFrameRate;
  for (int i = 0; i < kExtraSettingCount; ++i) p.extra[i] = saver.extraSettings[i];
  return p;
}

void PageSettings::ApplyTo(SnowSaver& saver) const {
  saver.speedLevel = speedLevel;
  saver.smallFlakeLevel = smallFlakeLevel;
  saver.bigFlakeLevel = bigFlakeLevel;
  saver.backgroundColor = backgroundColor;
  saver.showFrameRate = showFrameRate;
  for (int i = 0; i < kExtraSettingCount; ++i) saver.extraSettings[i] = extra[i];
}

const std::string& SettingsDescription() {
  static const std::string description = [] {
    const PageSettings defaults = PageSettings::Defaults();
    std::string out = "[";
    bool first = true;
    auto add = [&](const std::string& entry) {
      if (!first) out += ",";
      first = false;
      out += entry;
    };
    for (const ClassicSetting& s : kClassicWebSettings) {
      std::string e = "{\"option\":" + Quoted(s.option) + ",\"aliases\":[" + (s.alias ? Quoted(s.alias) : "") +
                      "],\"label\":" + Quoted(s.label) + ",\"help\":" + Quoted(s.help) + ",\"kind\":";
      switch (s.which) {
        case Classic::BackgroundColor: e += "\"color\",\"choices\":[]"; break;
        case Classic::Speed: e += "\"choice\",\"choices\":" + ChoiceList(SpeedText, kSpeedLevels); break;
        case Classic::SmallFlakes:
        case Classic::BigFlakes: e += "\"choice\",\"choices\":" + ChoiceList(CountText, kCountLevels); break;
        case Classic::ShowFrameRate:
          e += "\"switch\",\"choices\":[{\"word\":\"on\",\"text\":\"On\"},{\"word\":\"off\",\"text\":\"Off\"}]";
          break;
      }
      add(e + ",\"default\":" + Quoted(ClassicWord(s, defaults).c_str()) + "}");
    }
    const ExtraSettingRow* rows = ExtraSettingRows();
    for (int i = 0; i < kExtraSettingCount; ++i) {
      const ExtraSettingRow& row = rows[i];
      if (!OnTheWeb(static_cast<ExtraSetting>(i))) continue;
      std::string e = "{\"option\":" + Quoted(row.option) + ",\"aliases\":[],\"label\":" + Quoted(row.name) +
                      ",\"help\":" + Quoted(row.help) + ",\"kind\":\"choice\",\"choices\":[";
      for (int k = 0; k < row.choiceCount; ++k) {
        if (k) e += ",";
        e += "{\"word\":" + Quoted(row.choices[k].word) + ",\"text\":" + Quoted(row.choices[k].text) + "}";
      }
      const std::int32_t value = defaults.extra[i];
      add(e + "],\"default\":" + Quoted(ExtraWord(row, value).c_str()) + "}");
    }
    return out + "]";
  }();
  return description;
}

bool SetSetting(PageSettings& settings, const char* option, const char* value) {
  if (!option || !value) return false;
  if (const ClassicSetting* s = FindClassic(option)) {
    switch (s->which) {
      case Classic::BackgroundColor: return x11::ParseColor(value, &settings.backgroundColor);
      case Classic::Speed: return x11::ParseSpeedLevel(value, &settings.speedLevel);
      case Classic::SmallFlakes: return x11::ParseCountLevel(value, &settings.smallFlakeLevel);
      case Classic::BigFlakes: return x11::ParseCountLevel(value, &settings.bigFlakeLevel);
      case Classic::ShowFrameRate: return x11::ParseShowHide(value, &settings.showFrameRate);
    }
  }
  if (const ExtraSettingRow* row = FindRow(option)) {
    return ParseSettingInteger(*row, value, &settings.extra[row->id - kClassicSettingCount]);
  }
  return false;
}

std::string CurrentValues(const PageSettings& settings) {
  std::string out = "{";
  bool first = true;
  auto add = [&](const char* option, const std::string& word) {
    if (!first) out += ",";
    first = false;
    out += Quoted(option) + ":" + Quoted(word.c_str());
  };
  for (const ClassicSetting& s : kClassicWebSettings) add(s.option, ClassicWord(s, settings));
  const ExtraSettingRow* rows = ExtraSettingRows();
  for (int i = 0; i < kExtraSettingCount; ++i) {
    if (!OnTheWeb(static_cast<ExtraSetting>(i))) continue;
    add(rows[i].option, ExtraWord(rows[i], settings.extra[i]));
  }
  return out + "}";
}

Change ChangeFor(const char* option) {
  if (!option) return Change::Live;
  if (const ClassicSetting* s = FindClassic(option)) {
    return s->which == Classic::SmallFlakes || s->which == Classic::BigFlakes ? Change::Counts : Change::Live;
  }
  return FindRow(option) ? Change::Restart : Change::Live;
}

}  // namespace web
