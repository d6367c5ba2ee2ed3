#include "x11/host_settings.h"

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/posix/settings_file.h"
#include "snow/snow_saver.h"

namespace x11 {

namespace {

int Fail(const char* program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

}  // namespace

void PrintSettings(const SnowSaver& saver) {
  const std::string path = platform::SettingsFilePath(saver.settingsKeyPath);
  if (path.empty()) {
    std::printf("settings file: (none: %s)\n", platform::NoSettingsFileReason().c_str());
  } else {
    std::printf("settings file: %s\n", path.c_str());
  }
  std::printf("speed: %s (%d)\n", SpeedName(saver.speedLevel), saver.speedLevel);
  std::printf("small white snowflakes: %s (%u)\n", CountName(saver.smallFlakeLevel), saver.smallFlakeLevel);
  std::printf("big blue snowflakes: %s (%u)\n", CountName(saver.bigFlakeLevel), saver.bigFlakeLevel);
  std::printf("background color: %.2f,%.2f,%.2f\n", static_cast<double>(saver.backgroundColor.x),
              static_cast<double>(saver.backgroundColor.y), static_cast<double>(saver.backgroundColor.z));
  std::printf("show framerate: %s\n", saver.showFrameRate ? "show" : "hide");
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const ExtraSettingRow& row = ExtraSettingRows()[i];
    std::printf("%s: %s\n", row.option, SettingIntegerText(row, saver.extraSettings[i]).c_str());
  }
  std::printf("(kept, no effect here) thread priority: %u, resolution: %s, filter mouse: %d\n", saver.threadPriority,
              saver.resolution, saver.mouseFilter);
}

void LoadSettings(const char* program, const HostOptions& options, SnowSaver& saver) {
  saver.PersistSettings(nullptr, false, 0);
  // No file is no problem (the defaults hold); one that cannot be read is
  // worth a word. A save reports it itself, and refuses.
  const std::string loadError = platform::LastSettingsFileError();
  if (!loadError.empty() && !options.save)
    std::fprintf(stderr, "%s: %s; the defaults are used\n", program, loadError.c_str());
  ApplyOverrides(options.overrides, saver);
}

int SaveSettings(const char* program, SnowSaver& saver) {
  const std::string path = platform::SettingsFilePath(saver.settingsKeyPath);
  // The user's choice: every value, not only those the options changed.
  saver.ChooseAllSettings();
  if (!saver.PersistSettings(nullptr, true, 0)) {
    const std::string why = platform::LastSettingsFileError();
    if (!why.empty())
      return Fail(program, "could not store the settings: " + why + "; the settings file was not changed");
    return Fail(program, "could not store the settings" + (path.empty() ? std::string() : " in " + path));
  }
  std::printf("settings stored in %s\n", path.c_str());
  return 0;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void ChooseRasteriserThreads(const render::RendererFacts& facts, int width, int height, const SnowSaver& saver) {
  if (std::getenv("LP_NUM_THREADS")) return;
  render::FrameWork frame;
  frame.width = width;
  frame.height = height;
  const std::int32_t smooth = saver.Extra(ExtraSetting::SmoothEdges);
  frame.samples = smooth > 1 ? smooth : 1;
  frame.smallLevel = static_cast<int>(saver.smallFlakeLevel);
  frame.bigLevel = static_cast<int>(saver.bigFlakeLevel);
  const int threads = render::LlvmpipeThreadsToSet(nullptr, facts.renderer.c_str(), frame, UsableCores());
  if (threads >= 0) setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 0);
}

}  // namespace x11
