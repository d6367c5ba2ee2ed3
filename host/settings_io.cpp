#include "host/settings_io.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/posix/settings_file.h"

namespace hostkit {
namespace {

// A list row's choice text for `value` ("Normal"); "?" for a number that is
// none of its choices.
const char* ChoiceText(const SettingRow& row, std::int32_t value) {
  const int index = SettingChoiceIndex(row, value);
  return index >= 0 ? row.choices[index].text : "?";
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char line[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof(line), format, arguments);
  va_end(arguments);
  return line;
}

}  // namespace

std::string LoadSettings(BasicScreenSaver& saver, const SettingValues& given) {
  saver.PersistSettings(nullptr, false, 0);
  const std::string error = platform::LastSettingsFileError();
  saver.ApplySettings(given);
  return error;
}

HostResult SaveSettings(BasicScreenSaver& saver) {
  const std::string path = platform::SettingsFilePath(saver.settingsKeyPath);
  saver.ChooseAllSettings();
  if (!saver.PersistSettings(nullptr, true, 0)) {
    const std::string why = platform::LastSettingsFileError();
    if (!why.empty())
      return HostResult::Failure("could not store the settings: " + why + "; the settings file was not changed");
    return HostResult::Failure("could not store the settings" + (path.empty() ? std::string() : " in " + path));
  }
  return HostResult::Success("settings stored in " + path);
}

std::string SettingsReport(BasicScreenSaver& saver) {
  const SettingValues values = saver.CurrentSettings();
  auto integer = [&values](ClassicSetting setting) { return values.Integer(SettingRowOf(setting)); };
  auto number = [&values](ClassicSetting setting) { return static_cast<double>(values.Number(SettingRowOf(setting))); };
  std::string text;
  const std::string path = platform::SettingsFilePath(saver.settingsKeyPath);
  if (path.empty()) {
    text += "settings file: (none: " + platform::NoSettingsFileReason() + ")\n";
  } else {
    text += "settings file: " + path + "\n";
  }
  const std::int32_t speed = integer(ClassicSetting::SpeedLevel);
  const std::int32_t small = integer(ClassicSetting::SmallFlakeLevel);
  const std::int32_t big = integer(ClassicSetting::BigFlakeLevel);
  const SettingRow& counts = SettingRowOf(ClassicSetting::SmallFlakeLevel);
  text += Format("speed: %s (%d)\n", ChoiceText(SettingRowOf(ClassicSetting::SpeedLevel), speed), speed);
  text += Format("small white snowflakes: %s (%u)\n", ChoiceText(counts, small), static_cast<std::uint32_t>(small));
  text += Format("big blue snowflakes: %s (%u)\n", ChoiceText(counts, big), static_cast<std::uint32_t>(big));
  text += Format("background color: %.2f,%.2f,%.2f\n", number(ClassicSetting::BackgroundRed),
                 number(ClassicSetting::BackgroundGreen), number(ClassicSetting::BackgroundBlue));
  text += Format("show framerate: %s\n", integer(ClassicSetting::ShowFrameRate) ? "show" : "hide");
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const ExtraSettingRow& row = ExtraSettingRows()[i];
    text += std::string(row.option) + ": " + SettingIntegerText(row, values.Integer(row)) + "\n";
  }
  text +=
      Format("(kept, no effect here) thread priority: %u, resolution: %s, filter mouse: %d\n",
             static_cast<std::uint32_t>(integer(ClassicSetting::ThreadPriority)),
             values.Of(SettingRowOf(ClassicSetting::Resolution)).text.c_str(), integer(ClassicSetting::MouseFilter));
  return text;
}

int RunSettingsCommands(const char* program, const SaverOptions& options, BasicScreenSaver& saver) {
  const std::string loadError = LoadSettings(saver, options.settings);
  // Lines of the file that do not parse, each named once: a save's own
  // reading of the file finds the same lines and says nothing more.
  for (const std::string& warning : platform::SettingsFileWarnings())
    std::fprintf(stderr, "%s: %s\n", program, warning.c_str());
  if (!loadError.empty() && !options.save)
    std::fprintf(stderr, "%s: %s; the defaults are used\n", program, loadError.c_str());
  if (options.save) {
    const HostResult saved = SaveSettings(saver);
    if (!saved.ok) {
      std::fprintf(stderr, "%s: %s\n", program, saved.message.c_str());
      return 1;
    }
    std::printf("%s\n", saved.message.c_str());
    return 0;
  }
  if (options.printSettings) {
    std::fputs(SettingsReport(saver).c_str(), stdout);
    return 0;
  }
  return -1;
}

}  // namespace hostkit
